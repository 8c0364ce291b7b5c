#include "platform/core/sdl_lib.h"
#include "platform/dsound/output.h"

namespace qwin {
namespace {

class SdlOutput : public AudioOutput {
 public:
  SdlOutput(SDL_AudioDeviceID id, MixCallback pfn, void* ctx) : m_id(id), m_pfn(pfn), m_ctx(ctx) {}
  ~SdlOutput() override {
    if (m_id) Sdl().SDL_CloseAudioDevice(m_id);  // waits for a running callback
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  static void SDLCALL Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlOutput*>(user);
    self->m_pfn(self->m_ctx, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
  }
  void SetId(SDL_AudioDeviceID id) { m_id = id; }
  SDL_AudioDeviceID Id() const { return m_id; }

 private:
  SDL_AudioDeviceID m_id;
  MixCallback m_pfn;
  void* m_ctx;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(int nDeviceIndex, int nRate, MixCallback pfnMix, void* pContext,
                                           std::string* pError) {
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (pError) *pError = Sdl().SDL_GetError();
    return nullptr;
  }
  const char* name = nullptr;
  if (nDeviceIndex >= 0) name = Sdl().SDL_GetAudioDeviceName(nDeviceIndex, 0);
  auto out = std::make_unique<SdlOutput>(0, pfnMix, pContext);
  SDL_AudioSpec want{};
  want.freq = nRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlOutput::Callback;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = Sdl().SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) {
    if (pError) *pError = Sdl().SDL_GetError();
    return nullptr;  // the destructor quits the subsystem
  }
  out->SetId(id);
  Sdl().SDL_PauseAudioDevice(id, 0);
  return out;
}

bool ListSdlDevices(std::string* pDriver, std::vector<std::string>* pNames) {
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = Sdl().SDL_GetCurrentAudioDriver();
  if (pDriver) *pDriver = driver ? driver : "";
  const int n = Sdl().SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* s = Sdl().SDL_GetAudioDeviceName(i, 0);
    if (pNames) pNames->push_back(s ? s : "");
  }
  Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

}  // namespace qwin
