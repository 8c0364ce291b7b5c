// Puts the online services into the game's start-up and shut-down: the
// server post, the server score tables, the local score tables and the
// e-mail capture post. Call once before WinMain.
#pragma once

class CQorServerPost;

void InstallOnlineHooks();
// The game's one server post (initialised at start-up).
CQorServerPost& GetGameServerPost();
