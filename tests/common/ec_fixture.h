// Test fixture for the echo-canceller modules: a zeroed EcInstance whose
// search and filter blocks live in vectors, so a module can be driven
// without the whole pipeline. The transform workspace is created only on
// request (the spectral estimation and peakiness checks need it).
#ifndef TESTS_COMMON_EC_FIXTURE_H
#define TESTS_COMMON_EC_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ec_instance.h"

struct EcFixture {
  std::unique_ptr<EcInstance> holder;
  EcInstance* inst;
  int16_t N, O;
  std::vector<int32_t> autoAcc, accumulators, energies;
  std::vector<int16_t> startFrame, endFrame, spectra, farHistory;
  EcWorkspace workspace{};
  bool workspaceMade = false;

  EcFixture(int16_t partitions, int16_t offset, uint8_t mode = EC_MODE_ACTIVE)
      : holder(new EcInstance), inst(holder.get()), N(partitions), O(offset) {
    std::memset(static_cast<void*>(inst), 0, sizeof(EcInstance));
    const int L = N + O;
    autoAcc.assign(256, 0);
    accumulators.assign(static_cast<size_t>(N) * 256, 0);
    energies.assign(static_cast<size_t>(N), 0);
    startFrame.assign(128, 0);
    endFrame.assign(128, 0);
    spectra.assign(static_cast<size_t>(L) * 256, 0);
    farHistory.assign(static_cast<size_t>(L) * 128, 0);
    EcSearchState& s = inst->Search;
    s.FarAutoAccumulator = autoAcc.data();
    s.PartitionAccumulators = accumulators.data();
    s.PartitionEnergies = energies.data();
    s.SearchStartFrame = startFrame.data();
    s.SearchEndFrame = endFrame.data();
    s.FarSpectrumHistory = spectra.data();
    inst->Filter.FarHistory = farHistory.data();
    inst->Cfg.PartitionCount = static_cast<uint16_t>(N);
    inst->Cfg.PartitionOffset = static_cast<uint16_t>(O);
    inst->Cfg.EcMode = mode;
    inst->Nlp.WindowSpan = static_cast<int8_t>(L);
    EcSearchInit(inst, N, O);
  }
  ~EcFixture() {
    if (workspaceMade) EcWorkspaceRelease(&workspace);
  }
  EcFixture(const EcFixture&) = delete;
  EcFixture& operator=(const EcFixture&) = delete;

  // Creates the transform workspace; false when the primitives refuse.
  bool MakeWorkspace() {
    if (EcWorkspaceCreate(&workspace) != 0) return false;
    workspaceMade = true;
    inst->Workspace = &workspace;
    return true;
  }

  // Next block: phase and sample counter as the pipeline advances them.
  void AdvanceBlock() {
    inst->SampleCount += 32;
    inst->BlockPhase = static_cast<int16_t>((inst->BlockPhase + 1) & 3);
  }
};

#endif  // TESTS_COMMON_EC_FIXTURE_H
