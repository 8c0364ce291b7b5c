/*
 * Keeps the two talking people, the mayor and the worker, and animates the three sprites of each:
 * figure, blink and speech bubble. CPerson holds the state. Say picks a line from a talk, draws it
 * into the bubble image and sets its start and end times; Tick compares those times with the clock
 * to bring the figure in, end the line, go on to a chained one and let the figure leave. The
 * sprite logics read that state on each step and turn it into fades, images and sounds. A kind
 * must be set first, because image sets, positions and sprite ids all follow from it.
 */
#include "gameplay/people/Person.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/people/Talks.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorUtil.h"

using namespace fx;

namespace {

// One fixed name per mayor.
constexpr const char* kMayorNames[8] = {"HARLOW",    "BRISBY", "OKAFOR", "MENDEZ",
                                        "LINDQVIST", "TANAKA", "DUPRE",  "KOWALSKI"};

// Indexed by m_nBubbleKind: image set, screen position, text rectangle within the image and base
// font size. ReadBlock relies on entry 2 being the worker's and entry 3 the agent's.
constexpr PersonBubbleKind kBubbleKinds[4] = {
    {"GAME_BAR_OPP_BUBBLES_SMALL", {772, 42}, {12, 7, 230, 72}, 700},
    {"GAME_BAR_OPP_BUBBLES_LARGE", {692, 80}, {12, 5, 376, 145}, 800},
    {"GAME_BAR_OPP_BUBBLES_WORKER", {720, 540}, {12, 6, 341, 86}, 700},
    {"GLOBE_BUBBLE", {670, 62}, {12, 6, 402, 86}, 700},
};

CTalk* LibraryFindTalk(const char* sName) { return GetTalkLibrary().FindTalk(sName); }

// Both hooks can be replaced, and their setters put the default back when given null, so they are
// called without a check.
CPerson::TalkFinder g_pfnFindTalk = LibraryFindTalk;
CPerson::BubbleDrawer g_pfnDrawBubble = DrawPersonBubble;

// Sprites keep the addresses of these objects in their user data. Reset and loading therefore
// assign new contents in place instead of making new objects.
CPerson g_Mayor;
CPerson g_Worker;

bool IsMayor(int nKind) { return nKind >= PERSON_MAYOR_FIRST && nKind <= PERSON_MAYOR_LAST; }

// Logic states.
constexpr int32_t ST_FIG_WAIT = 100, ST_FIG_SHOW = 101, ST_FIG_FADE = 102;
// CLOSED and OPEN describe the blink sprite, not the eyes: in CLOSED it is hidden, in OPEN the
// blink image lies over the face.
constexpr int32_t ST_BLINK_CLOSED = 200, ST_BLINK_OPEN = 201;
constexpr int32_t ST_BUB_WAIT = 300, ST_BUB_FADE_IN = 301, ST_BUB_SHOW = 302, ST_BUB_FADE_OUT = 303, ST_BUB_DONE = 304;
// Sprite variables: start and end of a fade, the start time of the line a bubble is showing, and
// whether its sound has played. The blink uses V_T1 for the end of a blink.
constexpr int V_T0 = 66, V_T1 = 67, V_LINE = 68, V_SOUND = 69;

CPerson* PersonOf(CSprite* p) { return reinterpret_cast<CPerson*>(p->m_Logic.m_aUser[0]); }

// The figure a blink or bubble sprite belongs to, or null when it is gone.
CSprite* FigureOf(CSprite* p) {
  // Looked up by serial instead of a kept pointer, so a figure that has been removed is simply not
  // found. One already marked for deletion counts as gone too.
  CSpriteMgr* mgr = SpriteMgr();
  if (!mgr || p->m_nLinkedSerial == 0) return nullptr;
  CSprite* fig = mgr->FindSpriteBySerial(p->m_nLinkedSerial);
  return fig && !fig->HasObjectFlags(OBJ_FLAG_DELETE) ? fig : nullptr;
}

void Link(CSprite* pChild, CSprite* pFigure, CPerson* pPerson) {
  pChild->m_nLinkedSerial = pFigure->m_nSerial;
  pChild->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(pPerson);
  pChild->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
}

void PutInt(BYTE*& p, int32_t v) {
  // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
  // There is no bounds check here or in GetInt; callers compare the room with kSavedSize
  // beforehand.
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) *p++ = static_cast<BYTE>(u >> (8 * i));
}
int32_t GetInt(const BYTE*& p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(*p++) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

void CPerson::SetTalkFinder(TalkFinder pfn) { g_pfnFindTalk = pfn ? pfn : LibraryFindTalk; }
void CPerson::SetBubbleDrawer(BubbleDrawer pfn) { g_pfnDrawBubble = pfn ? pfn : DrawPersonBubble; }

CPerson& GetMayor() { return g_Mayor; }
CPerson& GetWorker() { return g_Worker; }

void TickPeople() {
  g_Mayor.Tick();
  g_Worker.Tick();
}

void ResetPeople() {
  g_Mayor.Reset();
  g_Worker.Reset();
}

BYTE* SavePeople(BYTE* p, BYTE* pEnd) {
  // Mayor first, then worker, the order LoadPeople reads them in.
  p = g_Mayor.Save(p, pEnd);
  return p ? g_Worker.Save(p, pEnd) : nullptr;
}

const BYTE* LoadPeople(const BYTE* p, const BYTE* pEnd) {
  if (!p || !pEnd || pEnd - p < static_cast<ptrdiff_t>(2 * CPerson::kSavedSize)) return nullptr;
  // Both blocks are read before either person changes.
  CPerson mayor, worker;
  if (!CPerson::ReadBlock(p, pEnd, mayor) || !CPerson::ReadBlock(p, pEnd, worker)) return nullptr;
  g_Mayor.TakeLoaded(mayor);
  g_Worker.TakeLoaded(worker);
  return p;
}

bool CPerson::SetKind(int nKind, bool bShow) {
  if (nKind < PERSON_MAYOR_FIRST || nKind > PERSON_WORKER) return false;
  // Reset has to come before the new kind is stored, since the old kind decides which sprite ids
  // are removed. Setting the current kind again also clears its line and timers.
  Reset();
  m_nKind = nKind;
  if (bShow) ShowSprite();
  return true;
}

void CPerson::Reset() {
  RemoveSprites();
  *this = CPerson();
}

std::string CPerson::GetImageSet() const {
  if (m_nKind == PERSON_AGENT) return "GAME_PEOPLE_AGENT";
  if (m_nKind == PERSON_WORKER) return "GAME_PEOPLE_WORKER";
  // A kind that is no mayor, agent or worker gets the first mayor's images. The number is part of
  // the name, so mayor 3 ends in 03.
  const int n = IsMayor(m_nKind) ? m_nKind : 1;
  char s[64];
  std::snprintf(s, sizeof s, "GAME_PEOPLE_%s%02d", kMayorNames[n - 1], n);
  return s;
}

POINT CPerson::GetBlinkOffset() const {
  switch (m_nKind) {
    case PERSON_AGENT:
    case PERSON_WORKER: return {0, -7};
    case 2: return {0, -14};
    case 1: return {0, -20};
    default: return IsMayor(m_nKind) ? POINT{0, -19} : POINT{0, -20};
  }
}

POINT CPerson::GetFigurePos() const {
  if (m_nKind == PERSON_AGENT) return {958, 62};
  if (m_nKind == PERSON_WORKER) return {964, 565};
  return {964, 78};
}

PersonSpriteIds CPerson::GetSpriteIds() const {
  if (m_nKind == PERSON_AGENT) return {5707, 5708, 5709};
  if (m_nKind == PERSON_WORKER) return {5704, 5705, 5706};
  // All mayors share these ids, so replacing one mayor with another also clears the earlier one's
  // sprites.
  return {5701, 5702, 5703};
}

const PersonBubbleKind& CPerson::GetBubbleKind() const { return kBubbleKinds[std::clamp(m_nBubbleKind, 0, 3)]; }

void CPerson::RemoveSprites() {
  if (m_nKind == PERSON_NONE) return;
  const PersonSpriteIds ids = GetSpriteIds();
  for (int32_t id : {ids.nFigure, ids.nBlink, ids.nBubble}) RemoveSpritesById(id, true);
}

bool CPerson::ShowSprite() {
  if (m_nKind == PERSON_NONE) return false;
  // Clears earlier sprites first so that a second call doesn't leave two figures. The figure alone
  // is made here; PersonLogic makes the blink and the bubble on its first step.
  RemoveSprites();
  const POINT pos = GetFigurePos();
  CSprite* fig = Spawn(GetSpriteIds().nFigure, pos.x, pos.y, kPersonFigureZ, "PersonLogic");
  if (!fig) return false;
  fig->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(this);
  return true;
}

bool CPerson::IsBubbleFadingOut() const {
  CSpriteMgr* mgr = SpriteMgr();
  if (!mgr || m_nKind == PERSON_NONE) return false;
  CSprite* bubble = mgr->FindSprite(GetSpriteIds().nBubble);
  return bubble && bubble->m_Logic.m_nState == ST_BUB_FADE_OUT;
}

bool CPerson::DrawBubble() const { return g_pfnDrawBubble(*this); }
bool CPerson::RedrawBubble() { return m_bShowing && DrawBubble(); }

bool CPerson::SayLine(CTalk* pTalk, int nNow, int nDelay, bool bSticky) {
  // NextLine moves the talk on, so its position is kept here and the person is copied below. If
  // the bubble can't be drawn both are put back, and the same line comes up next time.
  const int32_t nNextLine = pTalk->m_nNextLine;
  const TalkLine* line = pTalk->NextLine();
  if (!line) return false;
  CPerson saved = *this;
  QorCopyCut(m_sLineText, sizeof m_sLineText, line->text.c_str());
  m_nLineFontAdjust = line->fontAdjust;
  QorCopyCut(m_sTalkName, sizeof m_sTalkName, pTalk->GetName().c_str());
  if (!m_bPinned) {
    // An unpinned figure gets 400 ms to appear before its line starts. With nNow 1000 and a delay
    // of 250 the figure comes at 1250 and the line at 1650; a pinned person would start at 1250.
    m_nAppearTime = nNow + nDelay;
    nDelay += 400;
  }
  m_nLineMood = std::clamp(pTalk->m_nMood, 0, 4);
  m_nBubbleKind = std::clamp(pTalk->m_nBubbleKind, 0, 3);
  m_nFontColor = pTalk->m_nFontColor;
  m_nLineStart = nNow + nDelay;
  m_nLineEnd = m_nLineStart + (bSticky ? kPersonStickyMs : CTalkLibrary::GetDisplayTime(line));
  // True from the moment a line is accepted, even before its start time. This is why Say refuses a
  // second line during the delay.
  m_bShowing = true;
  // The drawer reads the text, bubble kind and font from the members, so they must all be set by
  // now.
  if (!DrawBubble()) {
    *this = saved;
    pTalk->m_nNextLine = nNextLine;
    return false;
  }
  ++m_nLinesSaid;
  return true;
}

bool CPerson::Say(const char* sTalkName, int nDelay, bool bSticky) {
  if (m_bShowing || !sTalkName || m_nKind == PERSON_NONE) return false;
  CTalk* talk = g_pfnFindTalk(sTalkName);
  if (!talk) return false;
  return SayLine(talk, Now(), nDelay, bSticky);
}

void CPerson::Tick() { Tick(Now(), static_cast<int32_t>(GetFrameDelta())); }

void CPerson::Tick(int32_t now, int32_t d) {
  if (m_nKind == PERSON_NONE) return;
  // m_bShowing alone also covers a line still waiting for its start. Idle time and mood go by this
  // flag, so the old mood stays until the new line begins.
  const bool lineStarted = m_bShowing && now >= m_nLineStart;
  m_nMoodTime += d;
  if (lineStarted)
    m_nIdleTime = 0;
  else
    m_nIdleTime += d;

  // An appear time of 0 means none is set; the start of a line brings the figure in as well.
  if (!m_bVisible && (lineStarted || (m_nAppearTime != 0 && now >= m_nAppearTime))) {
    m_bVisible = true;
    m_nAppearTime = 0;
  }
  if (m_bVisible && !m_bPinned && !m_bShowing) {
    // A mayor lingers for 1000 ms without a line, the agent and the worker for 300. A waiting line
    // holds the figure in place, because m_bShowing is already set.
    const int idleLimit = (m_nKind == PERSON_AGENT || m_nKind == PERSON_WORKER) ? 300 : 1000;
    if (m_nIdleTime > idleLimit || (m_nLeaveTime != 0 && now >= m_nLeaveTime)) {
      m_bVisible = false;
      m_nLeaveTime = 0;
    }
  }
  if (lineStarted && m_nLineMood != m_nMood) SetMood(m_nLineMood);

  // The bubble starts its 400 ms fade 300 ms before the line's end, so the line is held until that
  // is over. With an end at 10000 the fade runs from 9700 to about 10100, and the next line of a
  // chain is taken after that.
  if (m_bShowing && now >= m_nLineEnd && !IsBubbleFadingOut()) {
    CTalk* talk = g_pfnFindTalk(m_sTalkName);
    // Cleared before SayLine copies the person, so if the next line can't be said the person goes
    // back to silence and not to the finished line.
    m_bShowing = false;
    if (talk && talk->m_bChain) SayLine(talk, now, 250, false);
  }
}

void CPerson::SkipLine() { ShortenLine(0); }

void CPerson::ShortenLine(int nExtraMs) {
  if (!m_bShowing) return;
  // A line can be made shorter here but not longer. Skipping at 5000 moves the end to 5250; as the
  // bubble leaves 300 ms before the end, it begins to fade at once. A line that ends at 5100
  // anyway is left alone.
  const int32_t end = Now() + nExtraMs + 250;
  if (end < m_nLineEnd) m_nLineEnd = end;
}

bool CPerson::EndLine() {
  // Drops the line without going on to a chained one, since Tick follows a chain just for a line
  // that is still showing. The bubble notices and takes its short fade.
  const bool was = m_bShowing;
  m_bShowing = false;
  return was;
}

bool CPerson::SetMood(int nMood) {
  // Setting the same mood again succeeds but leaves m_nMoodTime running.
  if (nMood == m_nMood) return true;
  if (nMood < 0 || nMood > 4) return false;
  m_nMood = nMood;
  m_nMoodTime = 0;
  return true;
}

BYTE* CPerson::Save(BYTE* p, BYTE* pEnd) const {
  // Refuses before writing anything when the block doesn't fit. It holds 16 ints, the two text
  // buffers and 2 zero bytes, in an order ReadBlock repeats; a field added to one has to be added
  // to the other and to kSavedSize.
  if (!p || !pEnd || pEnd - p < static_cast<ptrdiff_t>(kSavedSize)) return nullptr;
  for (int32_t v : {m_nKind, m_nMood, m_nMoodTime, m_nIdleTime, m_nLinesSaid, int32_t(m_bShowing), m_nLineStart,
                    m_nLineEnd, m_nLineMood})
    PutInt(p, v);
  std::memcpy(p, m_sTalkName, sizeof m_sTalkName);
  // The buffers are copied whole, so the last byte is forced to zero here and again on reading.
  p[sizeof m_sTalkName - 1] = 0;
  p += sizeof m_sTalkName;
  for (int32_t v : {m_nBubbleKind, m_nFontColor, int32_t(m_bVisible), int32_t(m_bPinned), m_nAppearTime, m_nLeaveTime})
    PutInt(p, v);
  std::memcpy(p, m_sLineText, sizeof m_sLineText);
  p[sizeof m_sLineText - 1] = 0;
  p += sizeof m_sLineText;
  *p++ = 0;
  *p++ = 0;
  PutInt(p, m_nLineFontAdjust);
  return p;
}

bool CPerson::ReadBlock(const BYTE*& p, const BYTE* pEnd, CPerson& r) {
  if (!p || !pEnd || pEnd - p < static_cast<ptrdiff_t>(kSavedSize)) return false;
  // Reads through q and moves p just on success. On failure r may be half filled, which is why
  // callers pass a temporary.
  const BYTE* q = p;
  int32_t* first[] = {&r.m_nKind, &r.m_nMood, &r.m_nMoodTime, &r.m_nIdleTime, &r.m_nLinesSaid};
  for (int32_t* v : first) *v = GetInt(q);
  r.m_bShowing = GetInt(q) != 0;
  r.m_nLineStart = GetInt(q);
  r.m_nLineEnd = GetInt(q);
  r.m_nLineMood = GetInt(q);
  std::memcpy(r.m_sTalkName, q, sizeof r.m_sTalkName);
  r.m_sTalkName[sizeof r.m_sTalkName - 1] = 0;
  q += sizeof r.m_sTalkName;
  r.m_nBubbleKind = GetInt(q);
  r.m_nFontColor = GetInt(q);
  r.m_bVisible = GetInt(q) != 0;
  r.m_bPinned = GetInt(q) != 0;
  r.m_nAppearTime = GetInt(q);
  r.m_nLeaveTime = GetInt(q);
  std::memcpy(r.m_sLineText, q, sizeof r.m_sLineText);
  r.m_sLineText[sizeof r.m_sLineText - 1] = 0;
  q += sizeof r.m_sLineText + 2;
  r.m_nLineFontAdjust = GetInt(q);
  // A kind out of range rejects the whole block, as sprites and images all hang on it.
  if (r.m_nKind < PERSON_NONE || r.m_nKind > PERSON_WORKER) return false;
  // Out-of-range values from a damaged block fall back to the defaults.
  if (r.m_nMood < 0 || r.m_nMood > 4) r.m_nMood = 0;
  if (r.m_nLineMood < 0 || r.m_nLineMood > 4) r.m_nLineMood = 0;
  if (r.m_nBubbleKind < 0 || r.m_nBubbleKind > 3) r.m_nBubbleKind = 0;
  // These two have a bubble of their own, whatever the block says.
  if (r.m_nKind == PERSON_AGENT) r.m_nBubbleKind = 3;
  if (r.m_nKind == PERSON_WORKER) r.m_nBubbleKind = 2;
  p = q;
  return true;
}

void CPerson::TakeLoaded(const CPerson& r) {
  // Must run while m_nKind is still the old one, or the old sprites would stay on screen.
  RemoveSprites();
  *this = r;
  // The save holds the text but not the bubble image, so that is drawn again from the restored
  // line.
  if (m_bShowing) RedrawBubble();
  if (m_nKind != PERSON_NONE) ShowSprite();
}

const BYTE* CPerson::Load(const BYTE* p, const BYTE* pEnd) {
  CPerson r;
  if (!ReadBlock(p, pEnd, r)) return nullptr;
  TakeLoaded(r);
  return p;
}

bool DrawPersonBubble(const CPerson& person) {
  CImageMgr* images = GetGameImageMgr();
  return DrawPersonBubbleInSet(person, images ? images->FindSet(person.GetBubbleKind().sImageSet) : nullptr);
}

bool DrawPersonBubbleInSet(const CPerson& person, CImageSet* set) {
  const PersonBubbleKind& kind = person.GetBubbleKind();
  CImageFrame* clean = set ? set->GetFrame(0) : nullptr;
  CImageFrame* drawn = set ? set->GetFrame(1) : nullptr;
  if (!clean || !drawn) return false;
  // The area common to both frames, so the copy stays inside each of them.
  const RECT rcAll = {0, 0, std::min(clean->GetWidth(), drawn->GetWidth()),
                      std::min(clean->GetHeight(), drawn->GetHeight())};
  // Frame 0 is the empty bubble and frame 1 the one shown. Copying the empty one over wipes the
  // previous text before the new one is drawn.
  if (!BlitFrameRect(drawn, rcAll, clean, rcAll)) return false;
  TextStyle style;
  std::snprintf(style.sFont, sizeof style.sFont, "%s", "Comic");
  style.nSizeX = 0;
  style.nSizeY = kind.nBaseSize + person.m_nLineFontAdjust;
  style.colour = person.m_nFontColor == 1 ? 0x0A05C8 : 0xA65400;
  style.nOpacity = 255;
  style.shadowColour = 0;
  style.nShadowOpacity = 128;
  style.dwFlags = 0x800;
  return DrawTextIntoFrame(drawn, person.m_sLineText, kind.rcText, &style, 25);
}

// ---- Logics ----

int PersonLogic(CSprite* p) {
  CPerson* person = PersonOf(p);
  // The pointer is filled in after the sprite is spawned; until then there is nothing to do.
  if (!person) return 1;
  const std::string set = person->GetImageSet();
  switch (State(p)) {
    case 0: {
      p->SetHidden(true);
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetImageSet(set);
      const PersonSpriteIds ids = person->GetSpriteIds();
      // Placed at 0, 0 because the bubble logic moves it once a line gives the bubble kind.
      if (CSprite* bubble = Spawn(ids.nBubble, 0, 0, kPersonBubbleZ, "PersonBubbleLogic")) Link(bubble, p, person);
      const POINT pos = person->GetFigurePos();
      const POINT off = person->GetBlinkOffset();
      if (CSprite* blink = Spawn(ids.nBlink, pos.x + off.x, pos.y + off.y, kPersonBlinkZ, "PersonBlinkLogic"))
        Link(blink, p, person);
      // The agent is on screen from the first step and skips the appear sound. ST_FIG_SHOW doesn't
      // let it fade out either, so m_bVisible has no effect on it.
      State(p) = person->m_nKind == PERSON_AGENT ? ST_FIG_SHOW : ST_FIG_WAIT;
      if (State(p) == ST_FIG_SHOW) p->SetHidden(false);
      break;
    }
    case ST_FIG_WAIT:
      p->SetHidden(true);
      if (person->m_bVisible) {
        PlaySoundPersonAppear();
        ClearTranslucency(p);
        p->SetHidden(false);
        State(p) = ST_FIG_SHOW;
      }
      break;
    case ST_FIG_SHOW:
      p->SetHidden(false);
      // The mood is the frame number in the person's image set.
      if (p->m_nFrameIndex != person->m_nMood) p->SetImage(set, person->m_nMood);
      if (!person->m_bVisible && person->m_nKind != PERSON_AGENT) {
        PlaySoundPersonLeave();
        V(p, V_T0) = Now();
        V(p, V_T1) = Now() + 200;
        State(p) = ST_FIG_FADE;
      }
      break;
    case ST_FIG_FADE:
      // 0 is solid and 255 fully see-through. The fade runs its 200 ms to the end even if the
      // person is wanted again; ST_FIG_WAIT then brings the figure back.
      SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, Now()));
      if (Now() >= V(p, V_T1)) {
        ClearTranslucency(p);
        p->SetHidden(true);
        State(p) = ST_FIG_WAIT;
      }
      break;
    default: break;
  }
  return 1;
}

int PersonBlinkLogic(CSprite* p) {
  CSprite* fig = FigureOf(p);
  CPerson* person = PersonOf(p);
  // Once the figure is gone the blink removes itself, so it can't outlive it.
  if (!fig || !person) {
    Delete(p);
    return 1;
  }
  const bool figShowing = fig->m_Logic.m_nState == ST_FIG_SHOW && !fig->IsHidden();
  switch (State(p)) {
    case 0:
      p->SetHidden(true);
      // The pause between blinks rests on this timer, as ST_BLINK_CLOSED makes no time check of
      // its own.
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(1500, 3500));
      State(p) = ST_BLINK_CLOSED;
      break;
    case ST_BLINK_CLOSED:
      if (!figShowing) {
        p->SetHidden(true);
        break;
      }
      p->SetImage(person->GetImageSet() + "_BLINKS", person->m_nMood);
      p->SetHidden(false);
      V(p, V_T1) = Now() + RandomInt(85, 135);
      State(p) = ST_BLINK_OPEN;
      break;
    case ST_BLINK_OPEN:
      // A blink lasts around 85 to 135 ms, but is cut short when the figure starts to leave, so no
      // eyes hang over a fading face.
      if (figShowing && Now() < V(p, V_T1)) {
        if (p->m_nFrameIndex != person->m_nMood) p->SetImage(person->GetImageSet() + "_BLINKS", person->m_nMood);
        break;
      }
      p->SetHidden(true);
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(1500, 3500));
      State(p) = ST_BLINK_CLOSED;
      break;
    default: break;
  }
  return 1;
}

namespace {

void BeginBubbleFadeOut(CSprite* p, const CPerson& person) {
  const bool stillShowing = person.m_bShowing;
  V(p, V_T0) = Now();
  // A line that ran to its end, or was replaced by another, fades for 400 ms; one dropped by
  // EndLine goes in 200 with a different sound.
  V(p, V_T1) = Now() + (stillShowing ? 400 : 200);
  if (stillShowing)
    PlaySoundBubbleLeave();
  else
    PlaySoundBubbleDismiss();
  State(p) = ST_BUB_FADE_OUT;
}

// Left clicks skip the mayor's line once it has shown for 1.5 s, unless it is sticky.
void CountMayorSkipClicks() {
  // Called from any bubble in ST_BUB_SHOW, but it acts on the mayor alone.
  CPerson& mayor = GetMayor();
  if (!(GetLogicHost().GetInputFlags() & LOGIC_INPUT_LBUTTON)) return;
  if (!mayor.m_bShowing || Now() - mayor.m_nLineStart <= 1500 || mayor.IsSticky()) return;
  mayor.SkipLine();
}

}  // namespace

int PersonBubbleLogic(CSprite* p) {
  CPerson* person = PersonOf(p);
  if (!FigureOf(p) || !person) {
    Delete(p);
    return 1;
  }
  const int32_t now = Now();
  switch (State(p)) {
    case 0: State(p) = ST_BUB_WAIT; [[fallthrough]];
    case ST_BUB_WAIT:
      p->SetHidden(true);
      if (!person->m_bShowing) break;
      p->SetImage(person->GetBubbleKind().sImageSet, 1);
      p->SetPosition(person->GetBubbleKind().pos.x, person->GetBubbleKind().pos.y);
      // The start time serves as the line's identity. When the person's value differs from this
      // copy, another line has taken its place.
      V(p, V_LINE) = person->m_nLineStart;
      V(p, V_SOUND) = 0;
      // The bubble is unhidden fully see-through, since the line may still be waiting for its
      // start.
      SetTranslucency(p, 255);
      p->SetHidden(false);
      State(p) = ST_BUB_FADE_IN;
      [[fallthrough]];
    case ST_BUB_FADE_IN:
      // A line dropped or replaced this early disappears at once, without a fade or a leaving
      // sound.
      if (!person->m_bShowing || person->m_nLineStart != V(p, V_LINE)) {
        p->SetHidden(true);
        State(p) = ST_BUB_WAIT;
        break;
      }
      if (now >= V(p, V_LINE) && !V(p, V_SOUND)) {
        PlaySoundBubbleAppear();
        V(p, V_SOUND) = 1;
      }
      // For a line starting at 2000 the bubble is invisible until then, about half there at 2125
      // and solid at 2250.
      SetTranslucency(p, LerpClamped(V(p, V_LINE), V(p, V_LINE) + 250, 255, 0, now));
      if (now < V(p, V_LINE) + 250) break;
      ClearTranslucency(p);
      State(p) = ST_BUB_SHOW;
      [[fallthrough]];
    case ST_BUB_SHOW: {
      if (!person->m_bShowing || person->m_nLineStart != V(p, V_LINE)) {
        BeginBubbleFadeOut(p, *person);
        break;
      }
      // Comes before the end time is read, so a click that shortens the line starts the fade in
      // this same step.
      CountMayorSkipClicks();
      const int32_t end = person->m_nLineEnd;
      // The subtraction is skipped for end times up to 300, which keeps the limit from dropping to
      // zero or below.
      if (now >= (end > 300 ? end - 300 : end)) BeginBubbleFadeOut(p, *person);
      break;
    }
    case ST_BUB_FADE_OUT:
      SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now));
      if (now >= V(p, V_T1)) {
        p->SetHidden(true);
        ClearTranslucency(p);
        State(p) = ST_BUB_DONE;
      }
      break;
    case ST_BUB_DONE:
      p->SetHidden(true);
      // The fade can finish while the person still counts as showing. Going straight to
      // ST_BUB_WAIT would bring the same line up again, so the bubble stays hidden here until that
      // line is cleared or another has replaced it.
      if (!person->m_bShowing || person->m_nLineStart != V(p, V_LINE)) State(p) = ST_BUB_WAIT;
      break;
    default: break;
  }
  return 1;
}
