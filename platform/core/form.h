// A small self-drawn modal form (group boxes, radio buttons, checkboxes and
// push buttons) in a window of its own, for set-up dialogs shown before the
// main window exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace qwin {

struct FormControl {
  enum Kind { Group, Radio, Check, Button, DefaultButton };
  Kind kind;
  int id;
  std::string caption;  // "&" marks the mnemonic and is not drawn
  RECT rect;            // pixels of the form's client area
};

struct FormCallbacks {
  std::function<bool(int id)> isChecked;
  std::function<void(int id)> click;   // a radio button or checkbox was clicked
  std::function<int(int id)> command;  // a button: the end code, 0 keeps the form open
};

// Runs the form until a button's command ends it (Enter: the default
// button; Esc or the close box: id 2). Returns the end code, or -1 when no
// window can be shown.
int RunFormDialog(const char* title, int width, int height, const std::vector<FormControl>& controls,
                  const FormCallbacks& callbacks);

}  // namespace qwin
