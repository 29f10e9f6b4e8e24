// Desktop entries: the Exec line split by the entry quoting rules with field codes and the
// sandbox markers dropped, and entries found by id in the XDG data folders in their order.
#include "mailhandoff/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FakeMailDesktop.h"

namespace mailhandoff {
namespace {

// The field values hold quotes, %, $ and spaces. Each expansion must come out verbatim inside its
// one argument and must not be split or expanded again.
TEST(DesktopEntryTest, ExecSplitsByTheQuotingRules) {
  // The entry's own fields, with characters that would split or expand again if re-read.
  const ExecFields fields{QStringLiteral("K \"Mail\" %u $x"), QStringLiteral("kmail icon"),
                          QStringLiteral("/usr/share/applications/a b.desktop")};
  struct Case {
    const char* exec;
    QStringList expected;  // empty: refused
  };
  // %u, %U, %f and %F drop, or leave nothing inside a word. %c gives the name and %k the location.
  // %i alone gives --icon plus the icon, but inside a word it gives nothing. %% gives %, and an
  // unknown code is kept as written. The @@ markers and anything between them drop unless quoted.
  // Unclosed quotes and commands that leave no program are refused.
  const Case cases[] = {
      // The mail clients' own entries.
      {"/usr/bin/thunderbird %u", {"/usr/bin/thunderbird"}},
      {"claws-mail %u", {"claws-mail"}},
      {"kmail -qwindowtitle %c %u", {"kmail", "-qwindowtitle", "K \"Mail\" %u $x"}},
      {"evolution %U", {"evolution"}},
      {"/usr/bin/claws-mail %U", {"/usr/bin/claws-mail"}},
      {"evolution  %U  ", {"evolution"}},
      {"kmail -caption \"%c\" %u", {"kmail", "-caption", "K \"Mail\" %u $x"}},
      {"mail --title=%c! %k", {"mail", "--title=K \"Mail\" %u $x!", fields.location}},
      {"mail %i --x", {"mail", "--icon", "kmail icon", "--x"}},
      {"mail a%ib", {"mail", "ab"}},
      {"\"/opt/My Mail/mail\" --new %F", {"/opt/My Mail/mail", "--new"}},
      {"mail \"a \\\"b\\\" \\`c\\` \\$d \\\\e\"", {"mail", "a \"b\" `c` $d \\e"}},
      {"mail --ratio=100%% --file=%f", {"mail", "--ratio=100%", "--file="}},
      {"mail %d %D %n %N %v %m", {"mail"}},
      {"flatpak run --file-forwarding org.x.Mail @@u %U @@",
       {"flatpak", "run", "--file-forwarding", "org.x.Mail"}},
      {"flatpak run app @@ %F @@", {"flatpak", "run", "app"}},
      {"mail \"@@\" \"\"", {"mail", "@@", ""}},
      {"mail %z", {"mail", "%z"}},
      {"mail\t-x", {"mail", "-x"}},
      {"\"unclosed mail", {}},
      {"%u", {}},
      {"", {}},
      {"   ", {}},
  };
  // An empty expected list stands for refusal, so no case can expect a successful split into no
  // words.
  for (const Case& c : cases) {
    const std::optional<QStringList> got = SplitExec(QString::fromUtf8(c.exec), fields);
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(got.has_value()) << c.exec;
    } else {
      ASSERT_TRUE(got.has_value()) << c.exec;
      EXPECT_EQ(*got, c.expected) << c.exec << " gave " << got->join(u'|').toStdString();
    }
  }
}

TEST(DesktopEntryTest, EntryFieldsMissingLeaveNoStrayWords) {
  // Without a name %c still holds its place, so an option before it never eats the next word;
  // without an icon or a file %i and %k leave nothing.
  struct Case {
    const char* exec;
    QStringList expected;
  };
  const Case cases[] = {
      {"kmail -qwindowtitle %c %u", {"kmail", "-qwindowtitle", ""}},
      {"mail %i %k --x", {"mail", "--x"}},
      {"%c --x", {}},
  };
  for (const Case& c : cases) {
    const std::optional<QStringList> got = SplitExec(QString::fromUtf8(c.exec), ExecFields{});
    // value_or turns a refusal into an empty list, matching the empty expectation of the last
    // case.
    EXPECT_EQ(got.value_or(QStringList()), c.expected) << c.exec;
  }
}

TEST(DesktopEntryTest, NameIconAndTheNameInTheUsersLanguage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("org.kde.kmail2.desktop"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Desktop Entry]\nName=KMail\nName[de]=KMail DE\nName[pt_BR]=KMail BR\n"
        "Name[sr@latin]=KMail Latin\nName[sr]=KMail SR\nIcon=kmail\n"
        "Exec=kmail -qwindowtitle %c %u\n[Desktop Action Composer]\nName[de]=Neue Nachricht\n");
  }
  struct Case {
    const char* locale;
    const char* localName;
  };
  // The locale loses its encoding, then its country, and keeps its @modifier. de_DE.UTF-8 finds
  // Name[de], and sr_RS@latin finds Name[sr@latin] before Name[sr]. pt_PT and C fall back to Name.
  // The Name[de] in the action group is not read.
  const Case cases[] = {
      {"de_DE.UTF-8", "KMail DE"},
      {"de", "KMail DE"},
      {"pt_BR", "KMail BR"},
      {"pt_PT", "KMail"},
      {"sr_RS@latin", "KMail Latin"},
      {"sr_RS", "KMail SR"},
      {"C", "KMail"},
  };
  for (const Case& c : cases) {
    const std::optional<DesktopEntry> entry = ReadDesktopEntry(
        path, QStringLiteral("org.kde.kmail2.desktop"), QString::fromUtf8(c.locale));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "KMail");
    EXPECT_EQ(entry->localName, QString::fromUtf8(c.localName)) << c.locale;
    EXPECT_EQ(entry->icon, "kmail");
    // FieldsOf carries the localised name, so %c expands to it, and the location is the file's
    // path.
    const ExecFields fields = FieldsOf(*entry);
    EXPECT_EQ(SplitExec(entry->exec, fields),
              QStringList({"kmail", "-qwindowtitle", QString::fromUtf8(c.localName)}))
        << c.locale;
    EXPECT_EQ(fields.location, path);
  }
}

TEST(DesktopEntryTest, EntriesAreFoundByIdInFolderOrder) {
  // The expected thunderbird entry, "Fake thunderbird", is the one the fake desktop places in the
  // user's data folder.
  testsupport::FakeMailDesktop desktop;
  auto write = [&](const QString& relative, const QByteArray& text) {
    const QString path = desktop.path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  // The system folder holds an entry of the same id as the user's: the user's wins.
  write("system/applications/thunderbird.desktop",
        "[Desktop Entry]\nName=System\nExec=system-bird %u\n");
  // A subfolder becomes part of the id with a dash, so vendor/app.desktop is found as
  // vendor-app.desktop.
  write("system/applications/vendor/app.desktop",
        "[Desktop Entry]\nName=Nested\nExec=nested-app\n");
  // Only the [Desktop Entry] group is read, and comments and other groups are skipped. \s in a
  // value decodes to a space.
  write("system/applications/only-system.desktop",
        "# comment\n[Other Group]\nExec=wrong\n[Desktop "
        "Entry]\nName=Only\\sSystem\nExec=sys\\stool --x\n[Next]\nExec=later\n");
  write("data/applications/no-exec.desktop", "[Desktop Entry]\nName=Nothing\n");
  write("data/applications/no-group.desktop", "Exec=loose\n");

  struct Case {
    const char* id;
    const char* name;  // nullptr: not found
    const char* exec;
  };
  // An entry with no Exec or no [Desktop Entry] group is not found. Ids with path parts or without
  // the .desktop suffix find nothing.
  const Case cases[] = {
      {"thunderbird.desktop", "Fake thunderbird", "thunderbird %u"},
      {"vendor-app.desktop", "Nested", "nested-app"},
      {"only-system.desktop", "Only System", "sys tool --x"},
      {"no-exec.desktop", nullptr, nullptr},
      {"no-group.desktop", nullptr, nullptr},
      {"missing.desktop", nullptr, nullptr},
      {"../applications/thunderbird.desktop", nullptr, nullptr},
      {"thunderbird", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<DesktopEntry> entry = FindDesktopEntry(QString::fromUtf8(c.id));
    EXPECT_EQ(entry.has_value(), c.name != nullptr) << c.id;
    if (!entry || !c.name) continue;
    EXPECT_EQ(entry->name, QString::fromUtf8(c.name)) << c.id;
    EXPECT_EQ(entry->exec, QString::fromUtf8(c.exec)) << c.id;
    EXPECT_EQ(entry->id, QString::fromUtf8(c.id));
  }
  // The data folder is listed before the system folder, which is the order in which the user's
  // entry wins.
  EXPECT_EQ(ApplicationFolders(),
            (QStringList{desktop.path("data/applications"), desktop.path("system/applications")}));
}

}  // namespace
}  // namespace mailhandoff
