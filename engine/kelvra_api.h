/* Public interface of the voice-quality engine.
 *
 * One caller-allocated instance per channel: size it with
 * KelvraApiEcChannelGetInstanceSize, allocate InstanceSize bytes, initialise
 * it, then call KelvraApiEcChannelProcess once per SamplesPerCall samples.
 * KelvraApiEcChannelRelease frees the transform workspace the engine made
 * outside the instance; call it before freeing the instance memory.
 * Callable from C. */
#ifndef KELVRA_API_H
#define KELVRA_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes (unsigned 32-bit) ---- */
#define KELVRA_EC_OK 0x00000000u
#define KELVRA_EC_ERR_BAND_MODE 0x0B001000u
#define KELVRA_EC_ERR_TAIL_LENGTH 0x0B001001u
#define KELVRA_EC_ERR_DIAG_MODE 0x0B001002u
#define KELVRA_EC_ERR_SAMPLES_PER_CALL 0x0B001003u
#define KELVRA_EC_ERR_NLP_ENABLE 0x0B001004u
#define KELVRA_EC_ERR_SOUT_ANR_ENABLE 0x0B001006u
#define KELVRA_EC_ERR_SOUT_ANR_RATIO 0x0B001007u
#define KELVRA_EC_ERR_SOUT_ANR_SEGREGATION 0x0B001008u
#define KELVRA_EC_ERR_DEFAULT_ERL 0x0B001009u
#define KELVRA_EC_ERR_CN_ENABLE 0x0B00100Bu
#define KELVRA_EC_ERR_EC_MODE 0x0B00100Cu
#define KELVRA_EC_ERR_TONE_DETECT_ENABLE 0x0B00100Du
#define KELVRA_EC_ERR_TAIL_OFFSET 0x0B00100Eu
/* The other run-time fields, one code each, tested after ToneDetectEnable in
 * this order (the order of the fields): */
#define KELVRA_EC_ERR_RIN_NLP_ENABLE 0x0B001010u       /* not 0 or 1 */
#define KELVRA_EC_ERR_RIN_ANR_ENABLE 0x0B001011u       /* not 0 or 1 */
#define KELVRA_EC_ERR_RIN_ANR_RATIO 0x0B001012u        /* outside 1..4 */
#define KELVRA_EC_ERR_RIN_ANR_SEGREGATION 0x0B001013u  /* outside 1..30 */
#define KELVRA_EC_ERR_RESERVED_DB 0x0B001014u          /* outside 0..765 or not a multiple of 3 */
#define KELVRA_EC_ERR_RIN_DC_REMOVAL 0x0B001015u       /* not 0 or 1 */
#define KELVRA_EC_ERR_SIN_DC_REMOVAL 0x0B001016u       /* not 0 or 1 */
#define KELVRA_EC_ERR_RIN_LEVEL_TARGET 0x0B001017u     /* not -18..-3 in 3 dB steps nor 12 */
#define KELVRA_EC_ERR_SOUT_LEVEL_TARGET 0x0B001018u    /* as above */
#define KELVRA_EC_ERR_RIN_GAIN_DB 0x0B001019u          /* outside -24..24 or not a multiple of 3 */
#define KELVRA_EC_ERR_SIN_GAIN_DB 0x0B00101Au          /* as above */
#define KELVRA_EC_ERR_ROUT_GAIN_DB 0x0B00101Bu         /* as above */
#define KELVRA_EC_ERR_SOUT_GAIN_DB 0x0B00101Cu         /* as above */
#define KELVRA_EC_ERR_NULL_INSTANCE 0x0B002000u
/* A null pointer where a record or buffer is required: the configuration of
 * Initialize, Modify, ConfigGet and EcChannelConfigCheck, the statistics
 * record of StatsGet, the argument of GetInstanceSize and the text buffer of
 * VersionGet. A null instance is still KELVRA_EC_ERR_NULL_INSTANCE and is
 * tested first; the pointers of a Process call keep their own codes. */
#define KELVRA_EC_ERR_NULL_ARGUMENT 0x0B002001u
#define KELVRA_EC_ERR_RIN_BLOCK 0x0B003000u
#define KELVRA_EC_ERR_SIN_BLOCK 0x0B003001u
#define KELVRA_EC_ERR_ROUT_BLOCK 0x0B003002u
#define KELVRA_EC_ERR_SOUT_BLOCK 0x0B003003u
#define KELVRA_EC_ERR_DIAG_BUFFER 0x0B003005u
#define KELVRA_EC_ERR_CPU_VARIANT 0x0B008000u
#define KELVRA_EC_ERR_TRANSFORM_SPEC 0x0B008001u
#define KELVRA_EC_ERR_TRANSFORM_ALLOC 0x0B008002u

typedef uint32_t KelvraStatus;

/* ---- Field values ---- */
#define EC_MODE_POWERDOWN 0
#define EC_MODE_ACTIVE 1
#define EC_MODE_RESET 2
#define EC_MODE_FREEZE 3

#define EC_DIAG_NONE 0
#define EC_DIAG_TDM_SOUT 1
#define EC_DIAG_TDM_FULL 2
#define EC_DIAG_TDM_OFF 4

/* Level target that switches a level limiter off; the limiter's own targets
 * are -18, -15, -12, -9, -6 and -3 dB. */
#define EC_LEVEL_TARGET_OFF 12

/* Bytes of the version text buffer KelvraApiVersionGet fills. */
#define KELVRA_VERSION_TEXT_BYTES 20

/* ---- Records ---- */
/* Channel configuration: 26 signed 32-bit fields in this order. The sizing
 * fields (TailLength, TailOffset, SamplesPerCall, DiagMode, BandMode) are
 * fixed by initialisation; the others can be changed with Modify. Every
 * field is checked against the range given here; ranges that start at 0 or 1
 * are tested as unsigned numbers, so a negative value fails them. */
typedef struct EcChannelConfig {
  int32_t EcMode;             /* EC_MODE_* */
  int32_t NlpEnable;          /* 0, 1 */
  int32_t RinNlpEnable;       /* 0, 1 */
  int32_t SoutAnrEnable;      /* 0, 1 */
  int32_t SoutAnrRatio;       /* 1..4 (6, 12, 18, 24 dB) */
  int32_t SoutAnrSegregation; /* 1..30 */
  int32_t RinAnrEnable;       /* 0, 1 */
  int32_t RinAnrRatio;        /* 1..4 */
  int32_t RinAnrSegregation;  /* 1..30 */
  int32_t DefaultErl;         /* -21..21 dB, multiple of 3 */
  int32_t ReservedDb;         /* 0..765 dB, multiple of 3 */
  int32_t CnEnable;           /* 0, 1 */
  int32_t TailLength;         /* ms: >= 32, multiple of 16; with TailOffset at most 256 (BandMode 0) or 128 (1) */
  int32_t TailOffset;         /* ms: multiple of 16, <= 112 */
  int32_t SamplesPerCall;     /* 1 or a multiple of 4, at most 32767 */
  int32_t DiagMode;           /* EC_DIAG_* */
  int32_t RinDcRemoval;       /* 0, 1 */
  int32_t SinDcRemoval;       /* 0, 1 */
  int32_t RinLevelTarget;     /* dB: -18..-3, multiple of 3, or EC_LEVEL_TARGET_OFF */
  int32_t SoutLevelTarget;    /* as RinLevelTarget */
  int32_t RinGainDb;          /* dB: -24..24, multiple of 3 */
  int32_t SinGainDb;          /* as RinGainDb */
  int32_t RoutGainDb;         /* as RinGainDb */
  int32_t SoutGainDb;         /* as RinGainDb */
  int32_t BandMode;           /* 0 (block divisor 16), 1 (8) */
  int32_t ToneDetectEnable;   /* 0, 1 */
} EcChannelConfig;

typedef struct EcChannelSizeParams {
  EcChannelConfig Config;
  uint32_t InstanceSize;   /* out: bytes of the instance */
  uint32_t DiagBufferSize; /* out: bytes of the diagnostic buffer, 0 without */
} EcChannelSizeParams;

typedef struct EcChannelProcessParams {
  const int16_t* RinSamples; /* in: SamplesPerCall samples */
  const int16_t* SinSamples; /* in */
  int16_t* RoutSamples;      /* out: SamplesPerCall samples */
  int16_t* SoutSamples;      /* out */
  uint32_t* DiagBytes;       /* out: diagnostic bytes written; may be null */
  uint8_t* DiagBuffer;       /* DiagBufferSize bytes; required when DiagMode != 0 */
} EcChannelProcessParams;

typedef struct EcChannelStats {
  int32_t ResetLevels; /* in: 1 reports all four levels as -100 */
  int32_t NearLevel;   /* out, dB */
  int32_t FarLevel;
  int32_t NearAverage;
  int32_t FarAverage;
} EcChannelStats;

/* The caller-allocated instance block (InstanceSize bytes); opaque. */
typedef struct EcChannelInstance EcChannelInstance;

/* ---- Functions ---- */
/* Writes the engine version text (with its terminating zero) into text,
 * which must hold KELVRA_VERSION_TEXT_BYTES bytes. 0, or
 * KELVRA_EC_ERR_NULL_ARGUMENT for a null text. */
KelvraStatus KelvraApiVersionGet(char* text);
KelvraStatus KelvraApiEcChannelGetInstanceSize(EcChannelSizeParams* params);
KelvraStatus KelvraApiEcChannelInitialize(EcChannelInstance* inst, const EcChannelConfig* config);
KelvraStatus KelvraApiEcChannelProcess(EcChannelInstance* inst, const EcChannelProcessParams* params);
KelvraStatus KelvraApiEcChannelStatsGet(EcChannelInstance* inst, EcChannelStats* stats);
KelvraStatus KelvraApiEcChannelModify(EcChannelInstance* inst, const EcChannelConfig* config);
KelvraStatus KelvraApiEcChannelConfigGet(EcChannelInstance* inst, EcChannelConfig* config);
/* Releases the transform workspace of an initialised instance and marks the
 * instance unusable until it is initialised again. A null instance gives
 * KELVRA_EC_ERR_NULL_INSTANCE; an instance that holds no workspace is left
 * alone (0). */
KelvraStatus KelvraApiEcChannelRelease(EcChannelInstance* inst);

/* Configuration check used by Initialize (runtimeOnly 0: every test) and
 * Modify (runtimeOnly 1: the run-time fields only). Returns the code of the
 * first failing test, in this order: with runtimeOnly 0, BandMode, TailLength,
 * TailOffset, DiagMode, SamplesPerCall; then always NlpEnable, SoutAnrEnable,
 * SoutAnrRatio, SoutAnrSegregation, DefaultErl, CnEnable, EcMode,
 * ToneDetectEnable, RinNlpEnable, RinAnrEnable, RinAnrRatio,
 * RinAnrSegregation, ReservedDb, RinDcRemoval, SinDcRemoval, RinLevelTarget,
 * SoutLevelTarget, RinGainDb, SinGainDb, RoutGainDb, SoutGainDb. A refused
 * Initialize leaves the instance unusable until an initialisation succeeds; a
 * refused Modify leaves it unchanged. GetInstanceSize does not run the check. */
KelvraStatus EcChannelConfigCheck(const EcChannelConfig* config, int32_t runtimeOnly);

#ifdef __cplusplus
}
#endif

#endif /* KELVRA_API_H */
