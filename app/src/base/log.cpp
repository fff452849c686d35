#include "log.h"

#include <string>

#include "sys/clock.h"
#include "sys/file_lock.h"
#include "sys/folders.h"
#include "sys/json_file.h"
#include "sys/text.h"

void log_line(std::string_view text) {
  const fs::path folder = data_dir();
  create_folders(folder);
  const fs::path log = folder / "vantrisupport.log";
  // One lock over the size test, the rotation and the append: two threads cannot both rotate,
  // and no entry lands in a file that is being renamed away.
  const auto lock = lock_file(log);
  const auto size = file_size_of(log);
  // Tried once: while a log viewer holds either file open the rename fails, and waiting for it
  // on every entry would hold up every thread that logs. The log grows on until it succeeds.
  if (size && *size > LOG_ROTATE_BYTES) {
    replace_file(log, folder / "vantrisupport.anterior.log", /*retry=*/false);
  }
  std::string entry = local_time_text();
  entry += ' ';
  entry += text;
  entry += '\n';
  append_file(log, entry);
}

IoStatus write_json_pretty(const fs::path& path, const Json& value) {
  return replace_file_contents(path, dump_json(value, 2));
}

Result<Json> load_json_file(const fs::path& path) {
  // A rename by another thread of this process over a file held open here would fail on
  // Windows; under the file's lock the two take turns.
  const auto lock = lock_file(path);
  IoStatus status;
  const auto bytes = read_file(path, &status);
  if (!bytes) return Result<Json>::fail(status.text());
  if (!is_valid_utf8(*bytes)) return Result<Json>::fail("El archivo no es texto UTF-8 válido.");
  auto value = parse_json(*bytes);
  if (!value) return Result<Json>::fail("El archivo no contiene un valor JSON válido.");
  return Result<Json>::ok(std::move(*value));
}
