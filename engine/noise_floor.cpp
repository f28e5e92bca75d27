#include "engine/noise_floor.h"

void SbNearEndNoiseFloor(EcInstance*) {}
void SbSpeechLikely(EcInstance*) {}
