// Throughput and time of the update library's hashes, signature check and decoder, each beside
// the library it stands in for (OpenSSL, libsodium, zlib), measured in the same run; the last
// lines give each ratio (ours / reference: above 1 is faster for throughput, for time it is how
// many times longer ours takes).
#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "ed25519/ed25519.h"
#include "sha/sha256.h"
#include "sha/sha512.h"
#include "zip/inflate.h"

namespace {

// 10 MB that compresses like a program package: text, repeated structures and some noise.
const std::string& corpus() {
  // Built on the first call and then shared, so main's early call keeps this work out of the
  // timings. The fixed seed gives one build the same bytes on each run.
  static const std::string data = [] {
    std::mt19937 rng(1);
    const char* words[] = {"update", "package", "signature", "remote", "support", "window", "session", "the",
                           "a", "of", "version", "folder", "file", "install", "monitor", "{\"id\":", "0x", "\n"};
    std::string d;
    while (d.size() < 10'000'000) {
      const unsigned kind = rng() % 100;
      // Of 100 draws, about 70 add a word, 25 repeat earlier text and 5 add 16 random bytes. Until
      // more than 1000 bytes exist to copy from, a repeat draw adds random bytes instead.
      if (kind < 70) {
        d += words[rng() % 18];
        d += ' ';
      } else if (kind < 95 && d.size() > 1000) {
        // The copy starts 1 to 900 bytes before the end, so at the smallest size, 1001, it starts
        // at 101 or later. It asks for 4 to 63 bytes, and substr stops at the end: a start 10
        // bytes back gives at most 10.
        d += d.substr(d.size() - 1 - rng() % 900, 4 + rng() % 60);
      } else {
        for (int i = 0; i < 16; ++i) d += static_cast<char>(rng());
      }
    }
    // The last piece can run past the goal, so it is cut to make the size exact.
    d.resize(10'000'000);
    return d;
  }();
  return data;
}

const std::string& deflated_corpus() {
  static const std::string out = [] {
    const std::string& in = corpus();
    z_stream z{};
    // The negative window size makes raw DEFLATE, without zlib's header and checksum; zlib_inflate
    // has to pass the same -15 to read it.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so a single deflate call with Z_FINISH has room for the
    // whole stream. The string is then cut to the bytes written.
    std::string o(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(o.data());
    z.avail_out = static_cast<uInt>(o.size());
    deflate(&z, Z_FINISH);
    o.resize(z.total_out);
    deflateEnd(&z);
    return o;
  }();
  return out;
}

const std::string HASH_INPUT(1 << 20, 'x');

void ours_sha256(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(sha256(HASH_INPUT));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * HASH_INPUT.size()));
}
void ours_sha256_portable(benchmark::State& s) {
  for (auto _ : s) {
    Sha256 h;
    // Set before the first update, so that no block is hashed by whichever function a new Sha256
    // starts with.
    h.compress = sha256_blocks_portable;
    sha256_update(h, HASH_INPUT);
    benchmark::DoNotOptimize(sha256_finish(h));
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * HASH_INPUT.size()));
}
void openssl_sha256(benchmark::State& s) {
  unsigned char out[32];
  for (auto _ : s) benchmark::DoNotOptimize(SHA256(reinterpret_cast<const unsigned char*>(HASH_INPUT.data()), HASH_INPUT.size(), out));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * HASH_INPUT.size()));
}
void ours_sha512(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(sha512(HASH_INPUT));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * HASH_INPUT.size()));
}
void openssl_sha512(benchmark::State& s) {
  unsigned char out[64];
  for (auto _ : s) benchmark::DoNotOptimize(SHA512(reinterpret_cast<const unsigned char*>(HASH_INPUT.data()), HASH_INPUT.size(), out));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * HASH_INPUT.size()));
}

// A manifest-sized message signed once by libsodium.
struct Signed {
  std::string message = std::string(3000, 'm');
  std::array<std::uint8_t, 32> key{};
  std::string signature;
  Signed() {
    // The seed is a 7 followed by 31 zero bytes, so each run signs with the same key pair.
    unsigned char pk[32], sk[64], sig[64], seed[32] = {7};
    crypto_sign_seed_keypair(pk, sk, seed);
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    std::copy(pk, pk + 32, key.begin());
    signature.assign(reinterpret_cast<const char*>(sig), 64);
  }
};
const Signed& signed_message() {
  static const Signed s;
  return s;
}

void ours_ed25519_verify(benchmark::State& s) {
  const Signed& m = signed_message();
  for (auto _ : s) {
    // A refusal can return early and look fast, so it is reported as an error rather than timed.
    if (!ed25519_verify(m.message, m.key, m.signature)) s.SkipWithError("not verified");
  }
}
void libsodium_ed25519_verify(benchmark::State& s) {
  const Signed& m = signed_message();
  for (auto _ : s) {
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(m.signature.data()),
                                    reinterpret_cast<const unsigned char*>(m.message.data()), m.message.size(), m.key.data()) != 0) {
      s.SkipWithError("not verified");
    }
  }
}

void ours_inflate(benchmark::State& s) {
  for (auto _ : s) {
    // The limit is the exact output size, so output that just reaches the limit has to be
    // accepted.
    const Inflated out = inflate_raw(deflated_corpus(), corpus().size());
    if (out.error != InflateError::none || out.bytes.size() != corpus().size()) s.SkipWithError("inflate failed");
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * corpus().size()));
}
void zlib_inflate(benchmark::State& s) {
  // Allocated once outside the loop, so zlib's time includes no output allocation, while
  // inflate_raw returns a new result in each iteration.
  std::string out(corpus().size(), '\0');
  for (auto _ : s) {
    z_stream z{};
    // A finished stream is not reused: each iteration sets up and frees its own, and both steps
    // count in the time.
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated_corpus().data()));
    z.avail_in = static_cast<uInt>(deflated_corpus().size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END is the result that means the whole stream was decoded; Z_OK or Z_BUF_ERROR
    // would mean that it stopped early.
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) s.SkipWithError("zlib failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * corpus().size()));
}

// Keeps every run's time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Without repetitions the plain run supplies the time. With them, the median is reported
      // after the single runs and replaces their value; the other aggregates are passed over.
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
        seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
  }
  // Needs the times of a finished run. A pair with one half missing, for example left out by a
  // filter, prints no line.
  void print_ratios() const {
    std::printf("\n");
    ratio("SHA-256 throughput vs OpenSSL", "ours_sha256", "openssl_sha256", "goal >= 0.5x");
    ratio("SHA-256 (portable) vs OpenSSL", "ours_sha256_portable", "openssl_sha256", "");
    ratio("SHA-512 throughput vs OpenSSL", "ours_sha512", "openssl_sha512", "goal >= 0.5x");
    ratio("inflate throughput vs zlib (10 MB)", "ours_inflate", "zlib_inflate", "goal >= 0.7x");
    const auto a = seconds_.find("ours_ed25519_verify"), b = seconds_.find("libsodium_ed25519_verify");
    if (a != seconds_.end() && b != seconds_.end()) {
      // Ours over the reference, the other way round from ratio(): 120 microseconds against 60
      // prints 2.00x.
      std::printf("%-40s %.2fx libsodium's time (goal <= 2x)\n", "Ed25519 verify time", a->second / b->second);
    }
  }

 private:
  void ratio(const char* what, const char* ours, const char* reference, const char* goal) const {
    const auto a = seconds_.find(ours), b = seconds_.find(reference);
    if (a == seconds_.end() || b == seconds_.end()) return;
    // Both sides process the same bytes, so the throughput ratio is the inverse of the time ratio:
    // 400 microseconds for ours against 200 for the reference prints 0.50x.
    std::printf("%-40s %.2fx %s\n", what, b->second / a->second, goal);
  }
  // Real time per iteration by benchmark name, in the unit main registers (microseconds), which
  // cancels out in the ratios.
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // Has to come before signed_message, which uses libsodium; a negative result means that it could
  // not start.
  if (sodium_init() < 0) return 1;
  // Made before timing starts.
  (void)deflated_corpus();
  (void)signed_message();
  // print_ratios looks the times up by these names, so a name changed in one place alone makes its
  // ratio disappear without a message.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"ours_sha256", ours_sha256}, {"ours_sha256_portable", ours_sha256_portable}, {"openssl_sha256", openssl_sha256},
           {"ours_sha512", ours_sha512}, {"openssl_sha512", openssl_sha512},
           {"ours_ed25519_verify", ours_ed25519_verify}, {"libsodium_ed25519_verify", libsodium_ed25519_verify},
           {"ours_inflate", ours_inflate}, {"zlib_inflate", zlib_inflate}}) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  }
  // Takes in the library's own flags, such as a filter, so it has to come before the run.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
