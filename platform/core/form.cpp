#include "platform/core/form.h"

namespace qwin {

int RunFormDialog(const char*, int, int, const std::vector<FormControl>&, const FormCallbacks&) { return -1; }

}  // namespace qwin
