/*
 * Joins the OGG files of a folder into one mono 16-bit WAVE file and reports where each sound lies
 * in it. MakeReel first gathers the files in a map sorted by name; DecodeOgg then turns each into
 * mono floats, and Append resamples those to kRate onto the reel. The output file is opened only
 * after every sound has been decoded, so a bad sound leaves an existing reel alone.
 */
#include "tools/gallery/Reel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include <vorbis/vorbisfile.h>

namespace gallery {
namespace fs = std::filesystem;
namespace {

constexpr int kRate = 22050;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool DecodeOgg(const std::string& sPath, std::vector<float>* pOut, int* pRate) {
  OggVorbis_File vf;
  if (ov_fopen(sPath.c_str(), &vf) != 0) return false;
  const vorbis_info* vi = ov_info(&vf, -1);
  if (!vi || vi->channels < 1) {
    ov_clear(&vf);
    return false;
  }
  *pRate = int(vi->rate);
  const int ch = vi->channels;
  pOut->clear();
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // Returns the samples per channel, 0 at the end of the stream and a negative value on an
    // error. Each way out after the open must pass through ov_clear.
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n < 0) {
      ov_clear(&vf);
      return false;
    }
    if (n == 0) break;
    for (long i = 0; i < n; ++i) {
      float v = 0;
      for (int c = 0; c < ch; ++c) v += pcm[c][i];
      // Averaging the channels, not just adding them, keeps the mix within the range of its
      // inputs.
      pOut->push_back(v / float(ch));
    }
  }
  ov_clear(&vf);
  return true;
}

void Append(std::vector<int16_t>* pReel, const std::vector<float>& in, int nRate) {
  // Input samples per output sample. A rate of 44100 gives 2, so 1000 samples become 500; 11025
  // gives 0.5 and doubles them.
  const double step = double(nRate) / kRate;
  const size_t n = size_t(in.size() / step);
  for (size_t i = 0; i < n; ++i) {
    const double p = i * step;
    const size_t a = size_t(p);
    // The last sample has no right neighbour and is paired with itself. Empty input never gets
    // here, as n is then 0.
    const size_t b = std::min(a + 1, in.size() - 1);
    const double v = in[a] + (in[b] - in[a]) * (p - double(a));
    // Clamped first because decoded floats can exceed 1.0 and would overflow 16 bits.
    pReel->push_back(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
  }
}

void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& o, uint16_t v) { o.push_back(uint8_t(v)), o.push_back(uint8_t(v >> 8)); }

}  // namespace

bool MakeReel(const std::string& sStage, const std::string& sWavPath, std::vector<ReelEntry>* pEntries,
              std::string* pError) {
  std::map<std::string, std::string> sounds;  // name -> path, in name order
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(sStage, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || Upper(it->path().extension().string()) != ".OGG") continue;
    const fs::path rel = fs::relative(it->path(), sStage);
    std::string name;
    int depth = 0;
    for (const fs::path& part : rel.parent_path()) {
      const std::string p = Upper(part.string());
      // GAME/SOUNDS/CLICK.OGG becomes GAME_CLICK. Only a second component named SOUNDS is left
      // out.
      if (!(depth == 1 && p == "SOUNDS")) name += p + "_";
      ++depth;
    }
    sounds[name + Upper(rel.stem().string())] = it->path().string();
  }
  std::vector<int16_t> reel;
  pEntries->clear();
  for (const auto& [name, path] : sounds) {
    std::vector<float> pcm;
    int rate = 0;
    if (!DecodeOgg(path, &pcm, &rate) || rate <= 0) {
      *pError = "cannot decode " + path;
      return false;
    }
    // The start is taken before Append and the length right after it, so the pause that follows
    // counts towards neither.
    ReelEntry e{name, path, double(reel.size()) / kRate, 0};
    Append(&reel, pcm, rate);
    e.fLength = double(reel.size()) / kRate - e.fStart;
    pEntries->push_back(e);
    // 22050 * 6 / 10 = 13230 zero samples, a pause of 0.6 seconds.
    reel.insert(reel.end(), kRate * 6 / 10, 0);
  }
  std::vector<uint8_t> out;
  const uint32_t bytes = uint32_t(reel.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's head make 36.
  Put32(out, 36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  // PCM, one channel, sample rate, bytes per second, bytes per sample frame and bits per sample.
  // The third and fifth follow from mono 16-bit and change with it.
  Put16(out, 1), Put16(out, 1), Put32(out, kRate), Put32(out, kRate * 2), Put16(out, 2), Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, bytes);
  for (int16_t s : reel) Put16(out, uint16_t(s));
  std::FILE* f = std::fopen(sWavPath.c_str(), "wb");
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) *pError = "cannot write " + sWavPath;
  return ok;
}

}  // namespace gallery
