// Diagnostic records: one per processed block while DiagMode is not 0.
// Multi-byte values are big-endian except inside the copied estimator state.
#ifndef ENGINE_DIAG_H
#define ENGINE_DIAG_H

#include <cstdint>

#include "engine/kelvra_api.h"

struct EcInstance;

// Header and section sizes (a section's length field counts itself).
inline constexpr uint32_t kDiagHeaderBytes = 12;
inline constexpr uint32_t kDiagSoutPayload = 64;
inline constexpr uint32_t kDiagStreamPayload = 256;
inline constexpr uint32_t kDiagSparePayload = 4;
inline constexpr uint32_t kDiagStatePayload = 1004;
inline constexpr uint32_t kDiagCountersPayload = 16;
inline constexpr uint32_t kDiagEnergiesPayload = 37;
inline constexpr uint32_t kDiagNlpPayload = 253;
inline constexpr uint32_t kDiagTonePayload = 74;
inline constexpr uint32_t kDiagMaxRecordBytes = 1736;

// Section flags: byte 8 (A) and byte 9 (B) of the header.
inline constexpr uint8_t kDiagFlagATone = 1u << 0;
inline constexpr uint8_t kDiagFlagBSout = 1u << 0;
inline constexpr uint8_t kDiagFlagBStream = 1u << 1;
inline constexpr uint8_t kDiagFlagBSpare = 1u << 2;
inline constexpr uint8_t kDiagFlagBState = 1u << 3;
inline constexpr uint8_t kDiagFlagBEnergies = 1u << 4;
inline constexpr uint8_t kDiagFlagBNlp = 1u << 5;
inline constexpr uint8_t kDiagFlagBCounters = 1u << 7;

// Slot of coefficient i in the two 128-coefficient blocks of the state
// section (the identity placement); a reader uses the same table.
extern const uint8_t kDiagCoefficientSlot[128];

// Appends the block's record at rec->DiagBuffer and stores its length in
// *rec->DiagBytes. Never writes more than capacity bytes: an event section
// that does not fit stays pending for a later record. Returns 0.
int32_t DiagWriteRecord(EcInstance* inst, const EcChannelProcessParams* rec, uint32_t capacity);

// Section writers: write the payload at pos, return its length.
int32_t DiagSectionSpare(EcInstance* inst, uint8_t* pos);
int32_t DiagSectionState(EcInstance* inst, uint8_t* pos);
int32_t DiagSectionCounters(EcInstance* inst, uint8_t* pos);
int32_t DiagSectionEnergies(EcInstance* inst, uint8_t* pos);
int32_t DiagSectionNlp(EcInstance* inst, uint8_t* pos);
int32_t DiagSectionTone(EcInstance* inst, uint8_t* pos);

#endif  // ENGINE_DIAG_H
