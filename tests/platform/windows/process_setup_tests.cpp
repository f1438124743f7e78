#include "platform/process_setup.h"
#include "runner.h"

#include <cstdlib>
#include <string>

using namespace arvesto::platform;
using namespace arvesto::wintest;

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string("(unset)") : std::string(value);
}

}  // namespace

// Qt's regular expressions are interpreted, unless the user chose otherwise.
WIN_TEST(process_setup_turns_the_regexp_matcher_off_unless_set) {
    _putenv_s("QT_ENABLE_REGEXP_JIT", "");
    prepare_process();
    CHECK_EQ(variable("QT_ENABLE_REGEXP_JIT"), std::string("0"));

    _putenv_s("QT_ENABLE_REGEXP_JIT", "1");
    prepare_process();
    CHECK_EQ(variable("QT_ENABLE_REGEXP_JIT"), std::string("1"));
    _putenv_s("QT_ENABLE_REGEXP_JIT", "");
}
