// `cmake --install` into a temporary prefix puts every file of a native program in place.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/picture/frame.h"
#include "tests/install/install_support.h"
#include "tests/support/png_pixels.h"

namespace {

namespace fs = std::filesystem;
using install_testing::IconPath;
using install_testing::IconSizes;
using install_testing::LicenceFiles;
using install_testing::Lines;
using install_testing::ReadFile;
using install_testing::RunCommand;
using install_testing::TemporaryFolder;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class InstallTree : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder;
    install_ = RunCommand({QUIBEL_CMAKE, "--install", QUIBEL_BUILD_DIR, "--prefix", prefix().string()});
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(install_.exit_status, 0) << install_.out << install_.err; }
  static fs::path prefix() { return folder_->path() / "prefix"; }

  static std::string ManualPage(const std::string& name) {
    const auto page = RunCommand({"gzip", "-dc", (prefix() / "share/man/man6" / (name + ".6.gz"))});
    EXPECT_EQ(page.exit_status, 0) << page.err;
    return page.out;
  }

  static TemporaryFolder* folder_;
  static testing_support::ChildResult install_;
};

TemporaryFolder* InstallTree::folder_ = nullptr;
testing_support::ChildResult InstallTree::install_;

TEST_F(InstallTree, HoldsEveryFileAndNothingElse) {
  std::set<std::string> installed;
  for (const auto& entry : fs::recursive_directory_iterator(prefix())) {
    if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), prefix()).string());
  }
  EXPECT_EQ(installed, install_testing::InstalledFiles());
}

TEST_F(InstallTree, ShipsTheLicenceOfEveryEmbeddedWork) {
#ifdef QUIBEL_EMBEDS_FONT
  EXPECT_TRUE(fs::is_regular_file(fs::path(QUIBEL_SOURCE_DIR) / "licences/font.txt"))
      << "the window's bitmap font is built into the program, but licences/font.txt is missing";
#endif
  for (const fs::path& licence : LicenceFiles()) {
    EXPECT_EQ(ReadFile(prefix() / "share/doc/quibel-tanvor" / licence),
              ReadFile(fs::path(QUIBEL_SOURCE_DIR) / "licences" / licence))
        << licence;
  }
}

// Debian's machine-readable copyright file: paragraphs of "Name: value" fields, continuation
// lines indented by one space, " ." standing for a blank line.
using CopyrightParagraph = std::map<std::string, std::string>;
std::vector<CopyrightParagraph> ReadCopyright(const std::string& text) {
  std::vector<CopyrightParagraph> paragraphs(1);
  std::string* field = nullptr;
  for (const std::string& line : Lines(text)) {
    if (line.empty()) {
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
      field = nullptr;
    } else if (line[0] == ' ') {
      EXPECT_NE(field, nullptr) << "continuation without a field: " << line;
      if (field != nullptr) *field += "\n" + (line == " ." ? "" : line.substr(1));
    } else {
      const std::size_t colon = line.find(':');
      EXPECT_NE(colon, std::string::npos) << "not a field: " << line;
      const std::string name = line.substr(0, colon);
      const std::size_t value_start = line.find_first_not_of(' ', colon + 1);
      const std::string value = value_start == std::string::npos ? "" : line.substr(value_start);
      EXPECT_FALSE(paragraphs.back().contains(name)) << name << " twice";
      field = &(paragraphs.back()[name] = value);
    }
  }
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// `text` without trailing spaces on its lines and without blank lines around it.
std::string Trimmed(const std::string& text) {
  std::string trimmed = std::regex_replace(text, std::regex("[ \t]+(\n|$)"), "$1");
  trimmed = std::regex_replace(trimmed, std::regex("^\n+|\n+$"), "");
  return trimmed;
}

TEST_F(InstallTree, CopyrightFileCoversTheProjectAndTheFontInDebiansMachineReadableForm) {
  const std::vector<CopyrightParagraph> paragraphs =
      ReadCopyright(ReadFile(prefix() / "share/doc/quibel-tanvor/copyright"));
  ASSERT_FALSE(paragraphs.empty());
  const CopyrightParagraph& header = paragraphs.front();
  EXPECT_EQ(header.at("Format"),
            "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
  EXPECT_EQ(header.at("Upstream-Name"), "quibel-tanvor");

  // Each licence named for some files has its text in a paragraph of its own.
  std::map<std::string, const CopyrightParagraph*> files;
  std::map<std::string, std::string> texts;
  for (std::size_t i = 1; i < paragraphs.size(); ++i) {
    const CopyrightParagraph& paragraph = paragraphs[i];
    ASSERT_TRUE(paragraph.contains("License")) << "paragraph " << i << " names no licence";
    const std::string& licence = paragraph.at("License");
    if (paragraph.contains("Files")) {
      EXPECT_TRUE(paragraph.contains("Copyright")) << paragraph.at("Files");
      files[paragraph.at("Files")] = &paragraph;
    } else {
      const std::size_t name_end = licence.find('\n');
      ASSERT_NE(name_end, std::string::npos) << "no text for " << licence;
      texts[licence.substr(0, name_end)] = licence.substr(name_end + 1);
    }
  }
  for (const auto& [pattern, paragraph] : files) {
    EXPECT_TRUE(texts.contains(paragraph->at("License"))) << pattern;
  }

  // The project's own files under the MIT licence of LICENSE, whose header has the copyright line.
  ASSERT_TRUE(files.contains("*"));
  EXPECT_EQ(files.at("*")->at("License"), "Expat");
  const std::string licence = ReadFile(fs::path(QUIBEL_SOURCE_DIR) / "LICENSE");
  const std::size_t terms = licence.find("Permission is hereby granted");
  ASSERT_NE(terms, std::string::npos);
  EXPECT_EQ(Trimmed(texts["Expat"]), Trimmed(licence.substr(terms)));
#ifdef QUIBEL_EMBEDS_FONT
  // The font built into the program: the note on where it comes from, then its licence.
  const std::string font_licence = ReadFile(fs::path(QUIBEL_SOURCE_DIR) / "licences/font.txt");
  const std::size_t note_end = font_licence.find("\n\n");
  ASSERT_NE(note_end, std::string::npos);
  const auto font = std::find_if(files.begin(), files.end(), [&](const auto& entry) {
    return entry.second->contains("Comment") &&
           Trimmed(entry.second->at("Comment")) == Trimmed(font_licence.substr(0, note_end));
  });
  ASSERT_NE(font, files.end()) << "no paragraph for the font";
  EXPECT_EQ(Trimmed(texts[font->second->at("License")]), Trimmed(font_licence.substr(note_end)));
#endif
}

TEST_F(InstallTree, ChangelogBeginsWithTheProjectVersion) {
  const auto changelog =
      RunCommand({"gzip", "-dc", (prefix() / "share/doc/quibel-tanvor/changelog.gz").string()});
  ASSERT_EQ(changelog.exit_status, 0) << changelog.err;
  EXPECT_EQ(
      changelog.out.rfind("quibel-tanvor (" QUIBEL_PROJECT_VERSION ") unstable; urgency=medium\n", 0),
      0u)
      << changelog.out;
}

TEST_F(InstallTree, InstalledProgramsRun) {
  for (const char* program : {"quibel-tanvor", "quibel-tanvor-render"}) {
    const fs::path path = prefix() / QUIBEL_BINDIR / program;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0755u) << path;
  }
  const auto version = RunCommand({(prefix() / QUIBEL_BINDIR / "quibel-tanvor").string(), "--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "quibel-tanvor " QUIBEL_PROJECT_VERSION "\n");
  const auto render = RunCommand({(prefix() / QUIBEL_BINDIR / "quibel-tanvor-render").string(),
                                  "--clock", "12:00:00.50", "--figures", "3", "--list"});
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(Lines(render.out).size(), 4u) << render.out;  // "clear" and three figures
}

TEST_F(InstallTree, ManualPagesAreCleanRoffInSectionSix) {
  for (const std::string name : {"quibel-tanvor", "quibel-tanvor-render"}) {
    const std::string page = ManualPage(name);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(page.rfind(".TH " + upper + " 6 ", 0), 0u) << name;
    EXPECT_NE(page.find("\"quibel-tanvor " QUIBEL_PROJECT_VERSION "\""), std::string::npos) << name;
    EXPECT_NE(page.find(".SH \"EXIT STATUS\""), std::string::npos) << name;
    // groff warns of unknown macros, bad escapes and the like on standard error.
    const auto checked = RunCommand({"groff", "-man", "-ww", "-z", "-Tutf8"}, nullptr, page);
    EXPECT_EQ(checked.exit_status, 0) << name;
    EXPECT_EQ(checked.err, "") << name;
  }
}

TEST_F(InstallTree, ProgramManualPageExplainsKeysAndOptions) {
  const std::string page = ManualPage("quibel-tanvor");
  for (const std::string& key : install_testing::kKeyNames) {
    EXPECT_NE(page.find(".B " + key + "\n"), std::string::npos) << key;
  }
  for (const char* option : {".BR \\-h \", \" \\-\\-help\n", ".BR \\-V \", \" \\-\\-version\n",
                             ".B \\-\\-window\n", ".BR \"\\-\\-scale fit\" \" | \" integer\n"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

TEST_F(InstallTree, RenderManualPageGivesEveryOptionOfTheToolAndItsExitStatus) {
  const std::string page = ManualPage("quibel-tanvor-render");
  const std::string usage = RunCommand({QUIBEL_RENDER_TOOL, "--help"}).out;
  const std::regex option("--([a-z]+)");
  int options = 0;
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    ++options;
    const std::string roff = "\\-\\-" + (*it)[1].str();
    // Each option has its own entry, with or without a value.
    EXPECT_TRUE(Contains(page, ".TP\n.BI " + roff + " \"") ||
                Contains(page, ".TP\n.B " + roff + "\n") || Contains(page, "\", \" " + roff + "\n"))
        << roff;
  }
  EXPECT_GE(options, 7);
  EXPECT_NE(page.find(".B 2\nbad arguments"), std::string::npos);
}

TEST_F(InstallTree, DesktopEntryIsValidAndStartsTheInstalledProgram) {
  const fs::path entry = prefix() / install_testing::kDesktopEntry;
  const auto validated = RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_EQ(validated.exit_status, 0);
  EXPECT_EQ(validated.out + validated.err, "");
  const std::vector<std::string> lines = Lines(ReadFile(entry));
  const std::set<std::string> fields(lines.begin(), lines.end());
  for (const char* field : {"[Desktop Entry]", "Type=Application", "Exec=quibel-tanvor",
                            "Icon=quibel-tanvor", "Terminal=false", "Categories=Game;Amusement;"}) {
    EXPECT_TRUE(fields.contains(field)) << field;
  }
  EXPECT_TRUE(fs::exists(prefix() / QUIBEL_BINDIR / "quibel-tanvor"));
}

// xfce4-screensaver and mate-screensaver start the hack by the entry's command, with --root; it
// is valid (a screensaver's entry has no main category, which the validator only hints at) and
// shown by those two alone, not in every desktop's menu.
TEST_F(InstallTree, ScreensaverEntryIsValidAndStartsTheInstalledHack) {
  const fs::path entry = prefix() / install_testing::kScreensaverEntry;
  const auto validated = RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_EQ(validated.exit_status, 0) << validated.out << validated.err;
  for (const std::string& line : Lines(validated.out + validated.err)) {
    EXPECT_NE(line.find(": hint: "), std::string::npos) << line;
  }
  const std::vector<std::string> lines = Lines(ReadFile(entry));
  const std::set<std::string> fields(lines.begin(), lines.end());
  const std::string hack = (prefix() / install_testing::kScreensaver).string();
  for (const std::string& field :
       {std::string("[Desktop Entry]"), std::string("Type=Application"), "Exec=" + hack + " --root",
        "TryExec=" + hack, std::string("Categories=Screensaver;"),
        std::string("OnlyShowIn=MATE;XFCE;")}) {
    EXPECT_TRUE(fields.contains(field)) << field;
  }
  // Without a display the hack says so; its options were taken.
  const std::vector<std::string> no_display = {"PATH=/usr/bin:/bin"};
  const auto run = RunCommand({hack, "--root"}, &no_display);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "quibel-tanvor: cannot open the display ''\n");
}

// xscreensaver's settings dialog builds the hack's command from its settings file: the command
// with the default of every setting, and with each switch turned on, is one the hack takes.
TEST_F(InstallTree, ScreensaverSettingsGiveCommandsTheHackTakes) {
  const std::string settings = ReadFile(prefix() / install_testing::kScreensaverSettings);
  EXPECT_NE(settings.find("<screensaver name=\"quibel-tanvor\""), std::string::npos);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(settings, match, std::regex(R"re(<command arg="([^"]*)"/>)re")));
  std::vector<std::string> command = {(prefix() / install_testing::kScreensaver).string()};
  command.push_back(match[1]);
  ASSERT_TRUE(std::regex_search(
      settings, match,
      std::regex(R"re(<number id="speed"[^>]*arg="--speed %"[^>]*default="(\d+)")re")))
      << settings;
  EXPECT_EQ(match[1], "1751");
  command.insert(command.end(), {"--speed", match[1]});
  std::vector<std::vector<std::string>> commands = {command};
  const std::regex switch_arg(R"re(arg-set="([^"]*)")re");
  for (auto it = std::sregex_iterator(settings.begin(), settings.end(), switch_arg);
       it != std::sregex_iterator(); ++it) {
    std::vector<std::string> with = command;
    std::istringstream words((*it)[1].str());
    for (std::string word; words >> word;) with.push_back(word);
    commands.push_back(with);
  }
  EXPECT_GE(commands.size(), 2u);
  const std::vector<std::string> no_display = {"PATH=/usr/bin:/bin"};
  for (const auto& each : commands) {
    const auto run = RunCommand(each, &no_display);
    // A command the hack refuses would be status 2; this one gets as far as the display.
    EXPECT_EQ(run.exit_status, 1) << run.err;
  }
}

// Software centres read the metainfo; it passes AppStream's own check with nothing to warn of,
// and names the desktop entry that is installed beside it, whose name is its id.
TEST_F(InstallTree, MetainfoPassesAppstreamAndNamesTheDesktopEntry) {
  const fs::path metainfo = prefix() / install_testing::kMetainfo;
  const auto validated =
      RunCommand({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()});
  ASSERT_NE(validated.exit_status, 127) << "appstreamcli is missing: sh scripts/setup.sh test";
  EXPECT_EQ(validated.exit_status, 0) << validated.out << validated.err;
  for (const std::string& line : Lines(validated.out)) {
    for (const char* flag : {"E: ", "W: ", "P: "}) {
      EXPECT_EQ(line.find(flag), std::string::npos) << line;
    }
  }
  const std::string text = ReadFile(metainfo);
  EXPECT_TRUE(Contains(text, "<id>" QUIBEL_APP_ID "</id>")) << text;
  EXPECT_TRUE(Contains(text, "<launchable type=\"desktop-id\">" QUIBEL_APP_ID ".desktop</launchable>"));
  EXPECT_TRUE(Contains(text, "<release version=\"" QUIBEL_PROJECT_VERSION "\""));
  EXPECT_TRUE(Contains(text, "<screenshot type=\"default\">"));
  EXPECT_TRUE(Contains(text, "<content_rating type=\"oars-1.1\"/>"));
  EXPECT_TRUE(fs::is_regular_file(prefix() / install_testing::kDesktopEntry));
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

TEST_F(InstallTree, IconsAreOneDrawingWithTransparencyAtEverySizeAndAsSvg) {
  const fs::path svg = prefix() / install_testing::ScalableIconPath();
  ASSERT_TRUE(Contains(ReadFile(svg), "<svg ")) << svg;
  TemporaryFolder drawn;
  for (const int size : IconSizes()) {
    int width = 0, height = 0;
    const auto pixels = testing_support::ReadPngPixels(prefix() / IconPath(size), width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size) << size;
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    // A tile with round corners: transparent at the corners, opaque in the middle.
    for (const std::size_t corner : {std::size_t{0}, pixels.size() - 1}) {
      EXPECT_EQ(Channel(pixels[corner], 24), 0) << size;
    }
    EXPECT_EQ(Channel(pixels[pixels.size() / 2 + size / 2], 24), 255) << size;

    // The scalable icon, drawn at this size by librsvg, is the same picture: only the edges'
    // smoothing may differ. Compared premultiplied, so that transparent pixels' colours do not
    // count.
    const fs::path from_svg = drawn.path() / (std::to_string(size) + ".png");
    const std::string side = std::to_string(size);
    const auto converted =
        RunCommand({"rsvg-convert", "-w", side, "-h", side, "-o", from_svg.string(), svg.string()});
    ASSERT_NE(converted.exit_status, 127) << "rsvg-convert is missing: sh scripts/setup.sh test";
    ASSERT_EQ(converted.exit_status, 0) << converted.err;
    int svg_width = 0, svg_height = 0;
    const auto svg_pixels = testing_support::ReadPngPixels(from_svg, svg_width, svg_height);
    ASSERT_EQ(svg_pixels.size(), pixels.size()) << size;
    double total = 0;
    int largest = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int alpha = Channel(pixels[i], 24), svg_alpha = Channel(svg_pixels[i], 24);
      for (const int shift : {0, 8, 16}) {
        const int difference = std::abs(Channel(pixels[i], shift) * alpha -
                                        Channel(svg_pixels[i], shift) * svg_alpha) /
                               255;
        total += difference;
        largest = std::max(largest, difference);
      }
      total += std::abs(alpha - svg_alpha);
      largest = std::max(largest, std::abs(alpha - svg_alpha));
    }
    EXPECT_LT(total / (pixels.size() * 4), 4.0) << size;
    EXPECT_LT(largest, 80) << size;
  }
}

// Legible where it is smallest: a few bold figures in the palette's bright colours, drawn
// crisply, rather than a tangle of thin lines that blurs into a haze.
TEST_F(InstallTree, SmallIconsShowAFewBoldFiguresInThePalettesColours) {
  for (const int size : {16, 48}) {
    int width = 0, height = 0;
    const auto pixels = testing_support::ReadPngPixels(prefix() / IconPath(size), width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size) << size;
    std::map<std::uint32_t, int> bright;  // opaque pixels of exactly a bright palette colour
    for (const std::uint32_t pixel : pixels) {
      for (const std::uint32_t colour : hosts::picture::kPaletteArgb) {
        if (pixel == colour &&
            std::max({Channel(colour, 16), Channel(colour, 8), Channel(colour, 0)}) == 255) {
          ++bright[colour];
        }
      }
    }
    int figures = 0;
    for (const auto& [colour, count] : bright) figures += count * 64 >= size * size;
    EXPECT_GE(figures, 3) << size;
    EXPECT_LE(figures, 5) << size;
  }
}

// Every file and folder under `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  }
  return tree;
}

struct UninstallCase {
  const char* name;
  std::vector<std::string> there_before;  // folders, and files of other programs
};

// The uninstall script removes what the install put in place and the folders it made, and
// leaves what was there before. The prefix's folders for programs, data and manual pages stay,
// as a fresh Debian has them under /usr/local already.
TEST(Uninstall, LeavesThePrefixAsItWasExceptItsStandardFolders) {
  const std::vector<UninstallCase> cases = {
      {"a fresh Debian's /usr/local, and another program's desktop entry",
       {"bin/", "games/", "share/man/", "share/applications/other.desktop"}},
      {"an empty prefix", {}},
  };
  for (const UninstallCase& c : cases) {
    TemporaryFolder folder;
    const fs::path prefix = folder.path() / "prefix";
    fs::create_directories(prefix);
    for (const std::string& path : c.there_before) {
      if (path.back() == '/') {
        fs::create_directories(prefix / path);
      } else {
        fs::create_directories((prefix / path).parent_path());
        std::ofstream(prefix / path) << "another program's\n";
      }
    }
    const std::set<std::string> before = Tree(prefix);
    // As a component of its own, so that the manifest is not the one other tests' installs write.
    const auto installed = RunCommand({QUIBEL_CMAKE, "--install", QUIBEL_BUILD_DIR, "--prefix",
                                       prefix.string(), "--component", "Unspecified"});
    ASSERT_EQ(installed.exit_status, 0) << installed.out << installed.err;
    ASSERT_TRUE(fs::exists(prefix / QUIBEL_BINDIR / "quibel-tanvor")) << c.name;
    // The script reads the manifest beside it.
    fs::copy_file(fs::path(QUIBEL_BUILD_DIR) / "uninstall.cmake", folder.path() / "uninstall.cmake");
    fs::copy_file(fs::path(QUIBEL_BUILD_DIR) / "install_manifest_Unspecified.txt",
                  folder.path() / "install_manifest.txt");
    const auto removed = RunCommand({QUIBEL_CMAKE, "-P", (folder.path() / "uninstall.cmake").string()});
    ASSERT_EQ(removed.exit_status, 0) << removed.out << removed.err;
    std::set<std::string> expected = before;
    expected.insert({QUIBEL_BINDIR "/", "share/", "share/man/"});
    EXPECT_EQ(Tree(prefix), expected) << c.name;
  }
}

}  // namespace
