// Stand-in until the PC-sound capture is built: every start fails as a device that does not
// answer would.
#include "audio/pc_audio.h"

PcAudioStart start_pc_audio() {
  PcAudioStart start;
  start.error = "el audio no respondió";
  return start;
}
