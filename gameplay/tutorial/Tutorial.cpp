#include "gameplay/tutorial/Tutorial.h"

void CTutorial::Init() { Clear(); }
void CTutorial::Clear() { *this = CTutorial(); }
void CTutorial::SetLevel(int nLevel) { m_nLevel = nLevel; }
void CTutorial::Tick() {}
bool CTutorial::Skip() { return false; }
void CTutorial::HideArrows() {}
int CTutorial::GetTimeLeftPercent() const { return 0; }
BYTE* CTutorial::Save(BYTE* p, BYTE* /*pEnd*/) const { return p; }
const BYTE* CTutorial::Load(const BYTE* p, const BYTE* /*pEnd*/) { return p; }

CTutorial& GetTutorial() {
  static CTutorial s_Tutorial;
  return s_Tutorial;
}
