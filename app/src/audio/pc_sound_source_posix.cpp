// The native build captures no sound.
#include "audio/pc_audio.h"

PcAudioStart start_pc_audio() {
  PcAudioStart start;
  start.error = "Solo en Windows.";
  return start;
}
