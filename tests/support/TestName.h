// Short names for the cases of parameterised tests: the test lists and the CTest log show
// "Suite/Test/<name>", so each case is told apart by a few readable characters.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace corvana::test {

// The label with every character that cannot stand in a test name (letters, digits and '_')
// replaced by '_'.
inline std::string testName(std::string_view label) {
  std::string name(label);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

}  // namespace corvana::test
