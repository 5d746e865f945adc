// `cmake --install` into a temporary prefix puts every file of a native program in place.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/install/install_support.h"
#include "tools/render/options.h"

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
    install_ = RunCommand({QT_CMAKE, "--install", QT_BUILD_DIR, "--prefix", prefix().string()});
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
#ifdef QT_EMBEDS_FONT
  EXPECT_TRUE(fs::is_regular_file(fs::path(QT_SOURCE_DIR) / "licences/font.txt"))
      << "the window's bitmap font is built into the program, but licences/font.txt is missing";
#endif
  for (const fs::path& licence : LicenceFiles()) {
    EXPECT_EQ(ReadFile(prefix() / "share/doc/quibel-tanvor" / licence),
              ReadFile(fs::path(QT_SOURCE_DIR) / "licences" / licence))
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
  const std::string licence = ReadFile(fs::path(QT_SOURCE_DIR) / "LICENSE");
  const std::size_t terms = licence.find("Permission is hereby granted");
  ASSERT_NE(terms, std::string::npos);
  EXPECT_EQ(Trimmed(texts["Expat"]), Trimmed(licence.substr(terms)));
#ifdef QT_EMBEDS_FONT
  // The font built into the program: the note on where it comes from, then its licence.
  const std::string font_licence = ReadFile(fs::path(QT_SOURCE_DIR) / "licences/font.txt");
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
      changelog.out.rfind("quibel-tanvor (" QT_PROJECT_VERSION ") unstable; urgency=medium\n", 0),
      0u)
      << changelog.out;
}

TEST_F(InstallTree, InstalledProgramsRun) {
  for (const char* program : {"quibel-tanvor", "quibel-tanvor-render"}) {
    const fs::path path = prefix() / "bin" / program;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0755u) << path;
  }
  const auto version = RunCommand({(prefix() / "bin/quibel-tanvor").string(), "--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "quibel-tanvor " QT_PROJECT_VERSION "\n");
  const auto render = RunCommand({(prefix() / "bin/quibel-tanvor-render").string(), "--clock",
                                  "12:00:00.50", "--figures", "3", "--list"});
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(Lines(render.out).size(), 4u) << render.out;  // "clear" and three figures
}

TEST_F(InstallTree, ManualPagesAreCleanRoffInSectionSix) {
  for (const std::string name : {"quibel-tanvor", "quibel-tanvor-render"}) {
    const std::string page = ManualPage(name);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(page.rfind(".TH " + upper + " 6 ", 0), 0u) << name;
    EXPECT_NE(page.find("\"quibel-tanvor " QT_PROJECT_VERSION "\""), std::string::npos) << name;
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
  for (const char* option : {".B \\-\\-help\n", ".B \\-\\-version\n"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

TEST_F(InstallTree, RenderManualPageGivesEveryOptionOfTheToolAndItsExitStatus) {
  const std::string page = ManualPage("quibel-tanvor-render");
  const std::string usage(render::kUsage);
  const std::regex option("--([a-z]+)");
  int options = 0;
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    ++options;
    const std::string roff = "\\-\\-" + (*it)[1].str();
    // Each option has its own entry, with or without a value.
    EXPECT_TRUE(Contains(page, ".TP\n.BI " + roff + " \"") ||
                Contains(page, ".TP\n.B " + roff + "\n"))
        << roff;
  }
  EXPECT_GE(options, 6);
  EXPECT_NE(page.find(".B 2\nbad arguments"), std::string::npos);
}

TEST_F(InstallTree, DesktopEntryIsValidAndStartsTheInstalledProgram) {
  const fs::path entry = prefix() / "share/applications/quibel-tanvor.desktop";
  const auto validated = RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_EQ(validated.exit_status, 0);
  EXPECT_EQ(validated.out + validated.err, "");
  const std::vector<std::string> lines = Lines(ReadFile(entry));
  const std::set<std::string> fields(lines.begin(), lines.end());
  for (const char* field : {"[Desktop Entry]", "Type=Application", "Exec=quibel-tanvor",
                            "Icon=quibel-tanvor", "Terminal=false", "Categories=Game;Amusement;"}) {
    EXPECT_TRUE(fields.contains(field)) << field;
  }
  EXPECT_TRUE(fs::exists(prefix() / "bin/quibel-tanvor"));
}

TEST_F(InstallTree, IconsAreSquareFramesOfTheDemoAtEachSize) {
  for (const int size : IconSizes()) {
    const fs::path path = prefix() / IconPath(size);
    png_image icon{};
    icon.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&icon, path.c_str())) << path;
    icon.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(icon));
    ASSERT_TRUE(png_image_finish_read(&icon, nullptr, rgb.data(), 0, nullptr)) << path;
    EXPECT_EQ(icon.width, static_cast<unsigned>(size));
    EXPECT_EQ(icon.height, static_cast<unsigned>(size));
    // Outlines on black: some pixels black, some bright in a colour of their own.
    int black = 0, bright = 0, coloured = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      const int high = std::max({rgb[i], rgb[i + 1], rgb[i + 2]});
      const int low = std::min({rgb[i], rgb[i + 1], rgb[i + 2]});
      black += high == 0;
      bright += high >= 128;
      coloured += high - low >= 64;
    }
    const int pixels = size * size;
    EXPECT_GT(black, pixels / 10) << size;
    EXPECT_GT(bright, pixels / 10) << size;
    EXPECT_GT(coloured, pixels / 10) << size;
  }
}

}  // namespace
