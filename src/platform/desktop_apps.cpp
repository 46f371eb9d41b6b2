#include "platform/desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>

namespace platform {

namespace {

std::string Take(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::string Copy(const char* text) { return text ? text : ""; }

bool ToApp(GAppInfo* info, DesktopApp* app) {
  if (!info || !G_IS_DESKTOP_APP_INFO(info)) return false;  // only entries can be started here
  auto* desktop = G_DESKTOP_APP_INFO(info);
  app->id = Copy(g_app_info_get_id(info));
  app->name = Copy(g_app_info_get_display_name(info));
  app->exec = Take(g_desktop_app_info_get_string(desktop, G_KEY_FILE_DESKTOP_KEY_EXEC));
  app->icon = Take(g_desktop_app_info_get_string(desktop, G_KEY_FILE_DESKTOP_KEY_ICON));
  app->desktopFile = Copy(g_desktop_app_info_get_filename(desktop));
  app->directory = Take(g_desktop_app_info_get_string(desktop, G_KEY_FILE_DESKTOP_KEY_PATH));
  app->terminal = g_desktop_app_info_get_boolean(desktop, G_KEY_FILE_DESKTOP_KEY_TERMINAL);
  return !app->exec.empty();
}

enum class FileCode { None, One, All };

// The file codes a word holds, outside "%%".
FileCode FirstFileCode(const std::string& word) {
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] != '%') continue;
    const char code = word[i + 1];
    if (code == 'f' || code == 'u') return FileCode::One;
    if (code == 'F' || code == 'U') return FileCode::All;
    ++i;  // "%%" and the other codes
  }
  return FileCode::None;
}

struct Expander {
  const DesktopApp& app;
  const std::vector<std::string>& files;  // the files of this process

  // The word with its codes replaced. A word that held only codes which give nothing is dropped;
  // a code of all files standing alone gives one word per file.
  void Expand(const std::string& word, std::vector<std::string>& out) const {
    if (word == "%F" || word == "%U") {
      for (const std::string& file : files) out.push_back(word == "%F" ? file : FileUri(file));
      return;
    }
    if (word == "%i") {
      if (!app.icon.empty()) out.insert(out.end(), {"--icon", app.icon});
      return;
    }
    std::string text;
    bool literal = word.empty();  // "" stays an argument; a word of codes that gave nothing goes
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        text += word[i];
        literal = true;
        continue;
      }
      const char code = word[++i];
      switch (code) {
        case '%': text += '%'; literal = true; break;
        case 'f':
        case 'F':
          if (!files.empty()) text += files.front(), literal = true;
          break;
        case 'u':
        case 'U':
          if (!files.empty()) text += FileUri(files.front()), literal = true;
          break;
        case 'i':
          if (!app.icon.empty()) text += app.icon, literal = true;
          break;
        case 'c': text += app.name; literal = true; break;
        case 'k':
          if (!app.desktopFile.empty()) text += app.desktopFile, literal = true;
          break;
        default: break;  // %d %D %n %N %v %m and unknown codes: dropped
      }
    }
    if (literal) out.push_back(text);
  }
};

}  // namespace

std::string ContentTypeOf(const std::string& nativePath) {
  GFile* file = g_file_new_for_path(nativePath.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  std::string type;
  if (info) {
    type = Copy(g_file_info_get_content_type(info));
    g_object_unref(info);
  }
  g_object_unref(file);
  if (type.empty()) {
    // Gone or unreadable: the name alone.
    gboolean uncertain = FALSE;
    std::string guessed = Take(g_content_type_guess(nativePath.c_str(), nullptr, 0, &uncertain));
    if (!uncertain) type = Take(g_content_type_get_mime_type(guessed.c_str()));
  } else if (gchar* mime = g_content_type_get_mime_type(type.c_str())) {
    type = Take(mime);
  }
  return type;
}

std::string ContentTypeDescription(const std::string& contentType) {
  std::string text = Take(g_content_type_get_description(contentType.c_str()));
  return text.empty() ? contentType : text;
}

std::vector<DesktopApp> DesktopAppsForType(const std::string& contentType) {
  std::vector<DesktopApp> apps;
  if (contentType.empty()) return apps;
  GAppInfo* fallback = g_app_info_get_default_for_type(contentType.c_str(), FALSE);
  GList* all = g_app_info_get_all_for_type(contentType.c_str());
  auto add = [&](GAppInfo* info, bool isDefault) {
    DesktopApp app;
    if (!ToApp(info, &app)) return;
    for (const DesktopApp& known : apps)
      if (known.id == app.id) return;
    app.isDefault = isDefault;
    apps.push_back(std::move(app));
  };
  if (fallback) add(fallback, true);
  for (GList* item = all; item; item = item->next) add(G_APP_INFO(item->data), false);
  g_list_free_full(all, g_object_unref);
  if (fallback) g_object_unref(fallback);
  return apps;
}

std::string FileUri(const std::string& nativePath) {
  std::string uri = Take(g_filename_to_uri(nativePath.c_str(), nullptr, nullptr));
  return uri;
}

bool ExpandDesktopExec(const DesktopApp& app, const std::vector<std::string>& files,
                       std::vector<std::vector<std::string>>* processes, std::string* error) {
  processes->clear();
  gint argc = 0;
  gchar** argv = nullptr;
  GError* failure = nullptr;
  // The Exec quoting rules are a subset of what this splitter takes: blanks separate, double
  // quotes group with \" \` \$ \\ inside; nothing is expanded or run.
  if (!g_shell_parse_argv(app.exec.c_str(), &argc, &argv, &failure)) {
    if (error) *error = failure && failure->code == G_SHELL_ERROR_EMPTY_STRING ? "its command is empty"
                                                                                : "its command cannot be read";
    if (failure) g_error_free(failure);
    return false;
  }
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  // The program comes from the entry itself, never from a file or another code.
  for (std::size_t i = 0; i < words.front().size(); ++i)
    if (words.front()[i] == '%' && (i + 1 == words.front().size() || words.front()[++i] != '%')) {
      if (error) *error = "its command names no program";
      return false;
    }

  FileCode mode = FileCode::None;
  for (const std::string& word : words)
    if ((mode = FirstFileCode(word)) != FileCode::None) break;
  if (mode == FileCode::None && !files.empty()) {
    words.push_back("%f");  // as the desktop's file managers do
    mode = FileCode::One;
  }

  auto expand = [&](const std::vector<std::string>& these) {
    const Expander expander{app, these};
    std::vector<std::string> out;
    for (const std::string& word : words) expander.Expand(word, out);
    processes->push_back(std::move(out));
  };
  if (mode == FileCode::One && files.size() > 1)
    for (const std::string& file : files) expand({file});
  else
    expand(files);

  // The program: absolute, or a name along PATH (never one in the current directory).
  const std::string& name = processes->front().front();
  std::string program;
  if (name.empty()) {
    if (error) *error = "its command names no program";
  } else if (name.front() == '/') {
    if (g_file_test(name.c_str(), G_FILE_TEST_IS_EXECUTABLE) && !g_file_test(name.c_str(), G_FILE_TEST_IS_DIR))
      program = name;
  } else if (name.find('/') == std::string::npos) {
    program = Take(g_find_program_in_path(name.c_str()));
  }
  if (program.empty()) {
    if (error && !name.empty()) *error = name + " is not installed";
    processes->clear();
    return false;
  }
  for (std::vector<std::string>& process : *processes) process.front() = program;
  return true;
}

}  // namespace platform
