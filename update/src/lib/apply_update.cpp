#include "lib/install.h"

InstallResult apply_update(const ApplyUpdateArgs& args) {
  // The installer with backup and rollback is not part of this build yet: nothing is touched.
  InstallResult r;
  r.version = args.version;
  r.from = args.from_version;
  r.msg = "El modo de instalación no está disponible en esta versión.";
  return r;
}
