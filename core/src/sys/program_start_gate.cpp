/*
 * Holds the one gate, built on the first call.
 */
#include "program_start_gate.h"

StartGate& program_start_gate() {
  static StartGate gate;
  return gate;
}
