/* The channel thread of the service run alone on the simulated module: a
 * context, a private directory, the system log captured, and channel c run
 * until its audio is through or the thread ends. */
#ifndef TESTS_SERVICE_CHANNEL_FIXTURE_H
#define TESTS_SERVICE_CHANNEL_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/service/svc_test_util.h"

namespace svctest {

class ChannelThread : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
    log_path_ = dir_ + "/log";
    g_log_fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    diag_dir_ = dir_ + "/halvane";
    mkdir(diag_dir_.c_str(), 0750);
    proc_ = dir_ + "/devices";
    setup_.paths.default_config = "/nonexistent";
    setup_.paths.pid_file = "/nonexistent";
    setup_.paths.diag_dir = diag_dir_.c_str();
    setup_.paths.dev_dir = "/sim-dev";
    setup_.paths.proc_devices = proc_.c_str();
    setup_.paths.dev_null = "/dev/null";
    setup_.log = &kCaptureLog;
    sim_ = std::make_unique<SimModule>();
    sim_default_config(&cfg_);
    cfg_.realtime = 0;
    cfg_.seconds = 0.5;
    cfg_.record = 1;
    cfg_.dev_dir = "/sim-dev";
    ctx_ = new_context(&setup_);
    for (SvcChannel& ch : ctx_->channel_records) svc_channel_defaults(&ch);
    svc_daemon_mode.store(1);
    svc_diag_mode.store(0);
    svc_shutdown.store(0);
  }
  void TearDown() override {
    free_context(ctx_);
    close(g_log_fd);
    g_log_fd = -1;
    remove_tree(dir_);
  }

  void add_fault(int at, SimFaultKind kind, int arg, int channel = 0) {
    ASSERT_LT(cfg_.fault_count, static_cast<int>(SIM_MAX_FAULTS));
    cfg_.faults[cfg_.fault_count++] = SimFault{channel, at, kind, arg};
  }

  /* Runs channel c until the module has handed out all its audio (or the
   * channel ended), then shuts it down. */
  void run_channel(int c = 0, int timeout_ms = 30000) {
    ASSERT_TRUE(sim_init(sim_.get(), &cfg_));
    setup_.dev = &sim_->ops;
    SvcChannel* ch = &ctx_->channel_records[c];
    ch->channel_index = c;
    ch->service_context = ctx_;
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, svc_channel_thread, ch), 0);
    const int64_t end = now_ms() + timeout_ms;
    const SimChannel* sc = &sim_->channels[c];
    while (now_ms() < end && !ch->thread_done.load() && !sc->done.load()) sleep_ms(2);
    svc_shutdown.store(1);
    pthread_join(t, nullptr);
    EXPECT_EQ(ch->run_state.load(), SVC_CHANNEL_STOPPED);
  }

  EcChannelConfig engine_config(int c = 0) const {
    EcChannelConfig cfg;
    svc_build_engine_config(&ctx_->channel_records[c], svc_diag_mode.load(), &cfg);
    return cfg;
  }

  std::string log() const { return read_file(log_path_); }

  std::string dir_, log_path_, diag_dir_, proc_;
  SvcSetup setup_{};
  std::unique_ptr<SimModule> sim_;
  SimConfig cfg_;
  SvcContext* ctx_ = nullptr;
};

}  // namespace svctest

#endif /* TESTS_SERVICE_CHANNEL_FIXTURE_H */
