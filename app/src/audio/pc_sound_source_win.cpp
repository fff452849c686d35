// This PC's sound output through Windows Core Audio: the default render device captured in
// shared loopback mode at its own mix format.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include "audio/pc_audio.h"
#include "sys/error_line.h"
#include "sys/folders.h"

namespace {

// Set to "1" by tests only: the default capture device (a sound server's monitor of its output)
// is opened in place of the loopback of the default render device, which Wine cannot give.
// Nothing else of the capture changes.
constexpr const char* TEST_CAPTURE_DEVICE_VARIABLE = "VTS_TEST_AUDIO_CAPTURE_DEVICE";

// The device's buffer: 200 ms, in units of 100 ns.
constexpr REFERENCE_TIME BUFFER_DURATION = 2000000;

template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (pointer_) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }
  Interface** out_typed() { return &pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// The thread's membership of the multithreaded COM apartment, for as long as the source lives.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

class CoreAudioSource final : public SoundSource {
 public:
  explicit CoreAudioSource(bool capture_device) : capture_device_(capture_device) {}

  Result<MixFormat> start() override {
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                  __uuidof(IMMDeviceEnumerator), enumerator_.out());
    if (SUCCEEDED(hr)) {
      hr = enumerator_->GetDefaultAudioEndpoint(capture_device_ ? eCapture : eRender, eConsole,
                                                device_.out_typed());
    }
    if (SUCCEEDED(hr)) hr = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.out());
    WAVEFORMATEX* mix = nullptr;
    if (SUCCEEDED(hr)) hr = client_->GetMixFormat(&mix);
    MixFormat format;
    if (SUCCEEDED(hr)) {
      format.rate = mix->nSamplesPerSec;
      format.channels = mix->nChannels ? mix->nChannels : 1;
      format.bits = mix->wBitsPerSample;
      const DWORD flags = capture_device_ ? 0 : AUDCLNT_STREAMFLAGS_LOOPBACK;
      hr = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, BUFFER_DURATION, 0, mix, nullptr);
    }
    CoTaskMemFree(mix);
    if (SUCCEEDED(hr)) hr = client_->GetService(__uuidof(IAudioCaptureClient), capture_.out());
    if (SUCCEEDED(hr)) hr = client_->Start();
    if (FAILED(hr)) return Result<MixFormat>::fail(failed(hr));
    return Result<MixFormat>::ok(format);
  }

  std::optional<std::uint32_t> next_packet_frames() override {
    UINT32 frames = 0;
    const HRESULT hr = capture_->GetNextPacketSize(&frames);
    if (FAILED(hr)) return fail_empty(hr);
    return frames;
  }

  std::optional<CapturedPacket> get_packet() override {
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    const HRESULT hr = capture_->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
    if (FAILED(hr)) return fail_empty(hr);
    return CapturedPacket{data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0};
  }

  bool release_packet(std::uint32_t frames) override {
    const HRESULT hr = capture_->ReleaseBuffer(frames);
    if (FAILED(hr)) failed(hr);
    return SUCCEEDED(hr);
  }

  void stop() override { client_->Stop(); }

  std::string error() const override { return error_; }

 private:
  const std::string& failed(HRESULT hr) {
    error_ = system_error_line(static_cast<unsigned long>(hr));
    return error_;
  }
  std::nullopt_t fail_empty(HRESULT hr) {
    failed(hr);
    return std::nullopt;
  }

  const bool capture_device_;
  std::string error_;
  // Released in the reverse order, before the thread leaves the apartment.
  ComApartment apartment_;
  ComRef<IMMDeviceEnumerator> enumerator_;
  ComRef<IMMDevice> device_;
  ComRef<IAudioClient> client_;
  ComRef<IAudioCaptureClient> capture_;
};

}  // namespace

PcAudioStart start_pc_audio() {
  const bool capture_device = get_env(TEST_CAPTURE_DEVICE_VARIABLE).value_or("") == "1";
  return start_pc_audio([capture_device] { return std::make_unique<CoreAudioSource>(capture_device); });
}
