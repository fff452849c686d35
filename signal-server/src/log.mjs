// One line per event on standard output, with the time. Never given a password or a key.
export function makeLog(quiet) {
  if (quiet) return () => {};
  return (text) => process.stdout.write(`${new Date().toISOString()} ${text}\n`);
}
