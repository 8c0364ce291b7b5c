/*
 * Turns the text of a sound recipe into mono samples and packs samples into an Ogg Vorbis stream
 * in memory. RenderRecipe reads the recipe from top to bottom, keeping the settings and the
 * growing mix in one State; a sound command adds into that mix with the settings in force at its
 * line. Gain, length and quality are applied after the last line, so the last value given counts
 * for the whole recipe. EncodeRendered hands a finished result to EncodeOggVorbis, which drives
 * libvorbis and libogg and appends the pages to the output.
 */
#include "tools/oggtone/OggTone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <vorbis/vorbisenc.h>

namespace oggtone {
namespace {

enum class Wave { Sine, Square, Saw, Triangle };

struct Envelope {
  double a = 0.005, d = 0.0, s = 1.0, r = 0.005;
  // Gain at t seconds into a sound of dur seconds. With a 0.1, d 0.2 and s 0.5, t 0.05 gives 0.5,
  // t 0.2 gives 0.75, and from t 0.3 on the level stays at 0.5. A zero attack or decay skips its
  // branch, so nothing is divided by zero.
  double At(double t, double dur) const {
    double g;
    if (a > 0 && t < a)
      g = t / a;
    else if (d > 0 && t < a + d)
      g = 1.0 - (1.0 - s) * (t - a) / d;
    else
      g = s;
    // The release scales whatever level the sound has by then, so even a sound shorter than its
    // attack fades towards zero instead of breaking off with a click.
    if (r > 0 && t > dur - r) g *= std::max(0.0, (dur - t) / r);
    return g;
  }
};

struct State {
  int rate = 22050;
  float quality = 0.4f;
  uint32_t seed = 1;
  double length = -1;
  double gain = 1.0;
  Wave wave = Wave::Sine;
  Envelope env;
  double vibRate = 0, vibDepth = 0;
  std::vector<double> mix;
};

// A token that starts with a digit or a dot is a frequency and must be a number to its end and
// above zero. Otherwise it is a note letter in either case, an optional accidental and an octave
// from 0 to 9. In the numeric case pHz is written even if the result is false.
bool ParseNote(const std::string& s, double* pHz) {
  if (s.empty()) return false;
  if (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.') {
    char* end = nullptr;
    *pHz = std::strtod(s.c_str(), &end);
    return end && *end == 0 && *pHz > 0;
  }
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c < 'A' || c > 'G') return false;
  int semi = kSemis[c - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#')
    semi++, i++;
  else if (i < s.size() && s[i] == 'b')
    semi--, i++;
  if (i >= s.size()) return false;
  char* end = nullptr;
  const long octave = std::strtol(s.c_str() + i, &end, 10);
  if (!end || *end != 0 || octave < 0 || octave > 9) return false;
  // MIDI note number, in which A4 is 69: Bb5 gives (5 + 1) * 12 + 10 = 82, thirteen semitones
  // above A4, so about 932.3 Hz.
  const int midi = static_cast<int>((octave + 1) * 12 + semi);
  *pHz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

double Osc(Wave w, double phase) {
  const double x = phase - std::floor(phase);
  switch (w) {
    case Wave::Square: return x < 0.5 ? 1.0 : -1.0;
    case Wave::Saw: return 2.0 * x - 1.0;
    case Wave::Triangle: return x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x;
    default: return std::sin(2.0 * M_PI * x);
  }
}

// Grows the mix with silence up to end seconds and never shortens it, so sounds may be given in
// any order of time and overlap.
size_t Ensure(State& st, double end) {
  const size_t n = static_cast<size_t>(std::ceil(end * st.rate));
  if (st.mix.size() < n) st.mix.resize(n, 0.0);
  return n;
}

void AddTone(State& st, double start, double dur, double f0, double f1, double amp) {
  const size_t first = static_cast<size_t>(start * st.rate);
  const size_t n = static_cast<size_t>(dur * st.rate);
  Ensure(st, start + dur);
  double phase = 0;
  for (size_t i = 0; i < n && first + i < st.mix.size(); ++i) {
    const double t = static_cast<double>(i) / st.rate;
    // Dividing by n - 1 puts the last sample on f1: three samples from 440 to 880 get 440, 660 and
    // 880. A single sample would divide by zero, so it takes f0.
    double f = f0 + (f1 - f0) * (n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
    if (st.vibDepth > 0) f *= 1.0 + st.vibDepth * std::sin(2 * M_PI * st.vibRate * t);
    st.mix[first + i] += amp * st.env.At(t, dur) * Osc(st.wave, phase);
    // The phase, in cycles, is summed step by step rather than worked out as f * t, so the wave
    // stays continuous while a sweep or vibrato changes f.
    phase += f / st.rate;
  }
}

void AddNoise(State& st, double start, double dur, double amp) {
  const size_t first = static_cast<size_t>(start * st.rate);
  const size_t n = static_cast<size_t>(dur * st.rate);
  Ensure(st, start + dur);
  // Zero is a fixed point of the xorshift steps below and would repeat for ever, so 1 takes its
  // place.
  uint32_t x = st.seed ? st.seed : 1;
  for (size_t i = 0; i < n && first + i < st.mix.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double v = (x / 4294967295.0) * 2.0 - 1.0;
    st.mix[first + i] += amp * st.env.At(static_cast<double>(i) / st.rate, dur) * v;
  }
  // The next noise goes on from this state, so two noises in one recipe do not repeat the same
  // samples.
  st.seed = x;
}

bool Num(std::istringstream& in, double* v) { return static_cast<bool>(in >> *v); }

}  // namespace

bool RenderRecipe(const std::string& sText, Rendered* pOut, std::string* pError) {
  State st;
  std::istringstream lines(sText);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (pError) *pError = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) continue;
    double a, b, c, d;
    if (cmd == "rate") {
      if (!Num(in, &a) || (a != 22050 && a != 44100)) return fail("rate must be 22050 or 44100");
      // Sounds already mixed sit at sample indexes worked out with the old rate; a change now
      // would shift their time and pitch.
      if (!st.mix.empty()) return fail("rate must come before the sounds");
      st.rate = static_cast<int>(a);
    } else if (cmd == "quality") {
      if (!Num(in, &a) || a < -0.1 || a > 1.0) return fail("quality must be -0.1..1");
      st.quality = static_cast<float>(a);
    } else if (cmd == "seed") {
      if (!Num(in, &a) || a < 0) return fail("bad seed");
      st.seed = static_cast<uint32_t>(a);
    } else if (cmd == "length") {
      if (!Num(in, &a) || a <= 0 || a > 600) return fail("length must be 0..600 s");
      st.length = a;
    } else if (cmd == "gain") {
      if (!Num(in, &a)) return fail("bad gain");
      st.gain = a;
    } else if (cmd == "wave") {
      std::string w;
      in >> w;
      if (w == "sine")
        st.wave = Wave::Sine;
      else if (w == "square")
        st.wave = Wave::Square;
      else if (w == "saw")
        st.wave = Wave::Saw;
      else if (w == "triangle")
        st.wave = Wave::Triangle;
      else
        return fail("unknown wave " + w);
    } else if (cmd == "env") {
      if (!Num(in, &a) || !Num(in, &b) || !Num(in, &c) || !Num(in, &d) || a < 0 || b < 0 || c < 0 || d < 0)
        return fail("env needs attack decay sustain release");
      st.env = {a, b, c, d};
    } else if (cmd == "vibrato") {
      if (!Num(in, &a) || !Num(in, &b)) return fail("vibrato needs rate depth");
      st.vibRate = a;
      st.vibDepth = b;
    } else if (cmd == "tone" || cmd == "sweep") {
      std::string f0s, f1s;
      double f0 = 0, f1 = 0;
      if (!Num(in, &a) || !Num(in, &b) || !(in >> f0s) || !ParseNote(f0s, &f0)) return fail("bad " + cmd);
      f1 = f0;
      if (cmd == "sweep" && (!(in >> f1s) || !ParseNote(f1s, &f1))) return fail("bad sweep");
      if (!Num(in, &c)) return fail("missing amplitude");
      if (a < 0 || b <= 0 || a + b > 600) return fail("time out of range");
      AddTone(st, a, b, f0, f1, c);
    } else if (cmd == "chord") {
      if (!Num(in, &a) || !Num(in, &b) || !Num(in, &c) || a < 0 || b <= 0 || a + b > 600)
        return fail("chord needs start dur amp notes");
      std::string n;
      int count = 0;
      while (in >> n) {
        double f;
        if (!ParseNote(n, &f)) return fail("bad note " + n);
        AddTone(st, a, b, f, f, c);
        ++count;
      }
      if (count == 0) return fail("chord without notes");
    } else if (cmd == "melody") {
      if (!Num(in, &a) || !Num(in, &b) || !Num(in, &c) || a < 0 || b <= 0)
        return fail("melody needs start notedur amp notes");
      std::string n;
      double t = a;
      while (in >> n) {
        if (t + b > 600) return fail("melody too long");
        if (n != "-") {
          double f;
          if (!ParseNote(n, &f)) return fail("bad note " + n);
          AddTone(st, t, b, f, f, c);
        }
        t += b;
      }
      // Rests add no samples themselves, so this keeps a trailing one as silence: four entries of
      // 0.25 s from 0 fill one second even if the last is a rest.
      Ensure(st, t);
    } else if (cmd == "noise") {
      if (!Num(in, &a) || !Num(in, &b) || !Num(in, &c) || a < 0 || b <= 0 || a + b > 600)
        return fail("noise needs start dur amp");
      AddNoise(st, a, b, c);
    } else {
      return fail("unknown command " + cmd);
    }
  }
  // Cuts a longer mix as well as padding a shorter one: a length of 1.5 at 22050 Hz leaves exactly
  // 33075 samples.
  if (st.length > 0) st.mix.resize(static_cast<size_t>(std::llround(st.length * st.rate)), 0.0);
  if (st.mix.empty()) return fail("the recipe makes no sound");
  pOut->nRate = st.rate;
  pOut->fQuality = st.quality;
  pOut->samples.resize(st.mix.size());
  for (size_t i = 0; i < st.mix.size(); ++i)
    pOut->samples[i] = static_cast<float>(std::clamp(st.mix[i] * st.gain, -1.0, 1.0));
  return true;
}

bool EncodeOggVorbis(const float* pSamples, size_t nFrames, int nChannels, int nRate, float fQuality,
                     const std::vector<std::pair<std::string, std::string>>& comments, std::vector<uint8_t>* pOut) {
  pOut->clear();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, nChannels, nRate, fQuality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const auto& [k, v] : comments) vorbis_comment_add_tag(&vc, k.c_str(), v.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x7E55A41);
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  // The three header packets must come first and in this order. The flush below closes their last
  // page, so that audio starts on a new one as Vorbis in Ogg requires.
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_page og;
  auto put = [&](const ogg_page& p) {
    pOut->insert(pOut->end(), p.header, p.header + p.header_len);
    pOut->insert(pOut->end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &og)) put(og);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, nFrames - done);
    if (n == 0) {
      // Zero frames tell libvorbis that the input is over. 2500 frames go in as 1024, 1024, 452
      // and then 0; the last packet then carries the end mark, its page sets eos, and the outer
      // loop stops.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < nChannels; ++c) buf[c][i] = pSamples[(done + i) * nChannels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Teardown runs backwards: the block goes before the encoder state it was made from, and vi goes
  // last because that state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

bool EncodeRendered(const Rendered& r, std::vector<uint8_t>* pOut) {
  const std::string origSize = std::to_string(r.samples.size() * 2);
  return EncodeOggVorbis(r.samples.data(), r.samples.size(), 1, r.nRate, r.fQuality, {{"ORIGSIZE", origSize}}, pOut);
}

}  // namespace oggtone
