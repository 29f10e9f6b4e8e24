// A value or the error that says why not: success is decided by the value alone, the error of
// a success is the "no error" of its type, and a failure's value is never handed out.
#include "platform/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

enum class Reason { None, TooShort, TooLong };

// The failure Status is returned directly, so Result<int> must be constructible from it. An input
// of '0' gives 0, which is still a success, because success comes from holding a value and not
// from the value itself.
Result<int> parseDigit(char ch) {
  if (ch < '0' || ch > '9')
    return Status::failure(QStringLiteral("not a digit: %1").arg(QChar::fromLatin1(ch)));
  return ch - '0';
}

// Returns the Reason directly for lengths outside 2 to 4 and the text itself otherwise.
// Reason::None is never returned and serves as the error of a success.
Result<std::string, Reason> fitting(std::string text) {
  if (text.size() < 2) return Reason::TooShort;
  if (text.size() > 4) return Reason::TooLong;
  return text;
}

TEST(ResultTest, AStatusResultCarriesTheValueOrTheText) {
  struct Case {
    char input;
    bool ok;
    int value;
    QString error;
  };
  const std::vector<Case> cases = {
      {'7', true, 7, QString()},
      {'0', true, 0, QString()},
      {'x', false, -1, QStringLiteral("not a digit: x")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.input);
    const Result<int> result = parseDigit(row.input);
    EXPECT_EQ(result.ok(), row.ok);
    EXPECT_EQ(static_cast<bool>(result), row.ok);
    EXPECT_EQ(result.error().ok(), row.ok);
    EXPECT_EQ(result.error().error(), row.error);
    // valueOr gives the fallback only for a failure: for '0' it gives 0, not -1.
    EXPECT_EQ(result.valueOr(-1), row.value);
    if (row.ok) {
      EXPECT_EQ(result.value(), row.value);
    }
  }
}

TEST(ResultTest, AnEnumResultCarriesTheValueOrTheReason) {
  struct Case {
    std::string input;
    Reason reason;
  };
  const std::vector<Case> cases = {
      {"a", Reason::TooShort},
      {"ab", Reason::None},
      {"abcd", Reason::None},
      {"abcde", Reason::TooLong},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.input);
    const auto result = fitting(row.input);
    // For a success, error() is Reason::None, so one comparison covers both outcomes.
    EXPECT_EQ(result.error(), row.reason);
    EXPECT_EQ(result.ok(), row.reason == Reason::None);
    if (result) {
      EXPECT_EQ(*result, row.input);
      EXPECT_EQ(result->size(), row.input.size());
    }
  }
}

TEST(ResultTest, AStatusOfSuccessGivenAsTheErrorIsStillAFailure) {
  // A success Status given as the error still makes a failure, and an error text that is not empty
  // stands in for it.
  const Result<int> result = Status::success();
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error().ok());
  EXPECT_FALSE(result.error().error().isEmpty());
}

TEST(ResultTest, AValueThatCannotBeCopiedIsMovedOut) {
  Result<std::unique_ptr<int>> result = std::make_unique<int>(5);
  ASSERT_TRUE(result);
  // value() on a moved-from Result hands the unique_ptr out by moving it, since it cannot be
  // copied.
  const std::unique_ptr<int> taken = std::move(result).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

TEST(ResultDeathTest, TheValueOfAFailureIsNeverHandedOut) {
  const Result<int> result = Status::failure(QStringLiteral("no"));
  // EXPECT_DEATH runs the call in a child process and expects it to end with a message matching
  // "value of a failure".
  EXPECT_DEATH((void)result.value(), "value of a failure");
}

}  // namespace
}  // namespace platform
