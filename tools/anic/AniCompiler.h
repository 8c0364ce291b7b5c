// anic: compiles a readable animation text into an ANI item.
//
// One animation per file; one statement per line; "#" starts a comment.
//   images NAME        image-set name the animation drives (optional)
//   flags N            header flags (default 0)
//   frame KEY=VALUE... one frame record, in order. Keys (16-bit signed values):
//     image  image action: 0 none, 1 next, 2 previous, 3 index value, 4 first,
//            5 last, 6 forward by value, 7 back by value
//     loop   loop code: 0 next frame, 1 wait for image index value, 2 wait for
//            the first image, 3 the last, 4 first+1, 5 last-1, 7 jump to
//            frame 1, 8 back to frame 0, 9 stop
//     move   0 none, 1 drawing offset, 2 relative move, 3 absolute position
//     value dur event dx dy
//     sounds=NAME,NAME...   names of sounds, one picked at random
//   and the bare words: updates (dur counts game frames), panned (sound
//   panned at the sprite's x), drawn (sound only while the sprite is drawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace anic {

// False with pError ("line N: ...") for a malformed text.
bool CompileAni(const std::string& sText, std::vector<uint8_t>* pOut, std::string* pError);

}  // namespace anic
