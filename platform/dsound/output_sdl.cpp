/*
 * Plays the software mixer through an SDL audio device and finds out what sound system is there.
 * An opened output holds its start of SDL's audio subsystem until its destructor; in between,
 * SDL's audio thread calls the static callback, which passes each buffer on to the mixer function.
 * The presence check reads environment variables and looks for sockets and device files, turning
 * to SDL only when a driver is named. The device listing starts the subsystem and quits it again
 * before it returns.
 */
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
    // len counts bytes and a 16-bit stereo frame takes 4, so a 4096-byte buffer asks for 1024
    // frames.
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
  // Made before the device opens because SDL gets its address as the callback's user data; moving
  // the unique_ptr out later does not move the object.
  auto out = std::make_unique<SdlOutput>(0, pfnMix, pContext);
  SDL_AudioSpec want{};
  want.freq = nRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlOutput::Callback;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  // With no allowed changes (the last 0) SDL converts to the device's format itself, so the
  // callback gets 16-bit stereo at nRate.
  const SDL_AudioDeviceID id = Sdl().SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) {
    if (pError) *pError = Sdl().SDL_GetError();
    return nullptr;  // the destructor quits the subsystem
  }
  out->SetId(id);
  // SDL opens devices paused, so no callback runs before this call.
  Sdl().SDL_PauseAudioDevice(id, 0);
  return out;
}

namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// A sound card's playback device under /dev/snd, or the old OSS device.
bool HasSoundCard() {
  if (Exists("/dev/dsp")) return true;
  DIR* dir = opendir("/dev/snd");
  if (!dir) return false;
  bool found = false;
  // "pcmC0D0p" counts as playback, "pcmC0D0c" (capture) does not.
  while (const dirent* e = readdir(dir))
    if (std::strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[std::strlen(e->d_name) - 1] == 'p') found = true;
  closedir(dir);
  return found;
}

// Whether SDL has an audio driver of one of the names (a comma-separated list).
bool SdlHasAudioDriver(const std::string& names) {
  std::string error;
  if (!LoadSdl(&error)) return false;
  const int n = Sdl().SDL_GetNumAudioDrivers();
  size_t from = 0;
  // For "a,b" from goes 0, 2, 4 and the loop ends past size 3.
  while (from <= names.size()) {
    size_t to = names.find(',', from);
    if (to == std::string::npos) to = names.size();
    const std::string one = names.substr(from, to - from);
    for (int i = 0; i < n; ++i)
      if (const char* d = Sdl().SDL_GetAudioDriver(i); d && strcasecmp(d, one.c_str()) == 0) return true;
    from = to + 1;
  }
  return false;
}

}  // namespace

bool SoundSystemPresent() {
  // A named driver settles the answer; the servers and devices below are then not looked at.
  if (const char* asked = std::getenv("SDL_AUDIODRIVER"); asked && *asked) return SdlHasAudioDriver(asked);
  for (const char* name : {"PULSE_SERVER", "PIPEWIRE_REMOTE"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir =
      runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(static_cast<unsigned>(getuid()));
  for (const char* socket : {"/pulse/native", "/pipewire-0"})
    if (Exists(dir + socket)) return true;
  return Exists("/run/pulse/native") || Exists("/var/run/pulse/native") || HasSoundCard();
}

bool ListSdlDevices(std::string* pDriver, std::vector<std::string>* pNames) {
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = Sdl().SDL_GetCurrentAudioDriver();
  if (pDriver) *pDriver = driver ? driver : "";
  const int n = Sdl().SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* s = Sdl().SDL_GetAudioDeviceName(i, 0);
    // A nameless device still gets an entry, so positions in the list stay SDL's device indexes.
    if (pNames) pNames->push_back(s ? s : "");
  }
  Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

}  // namespace qwin
