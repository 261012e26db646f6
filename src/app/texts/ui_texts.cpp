#include "app/texts/ui_texts.h"

#include <algorithm>

namespace {

int gLanguage = kLanguageBuiltIn;

}  // namespace

const std::vector<TUiText>& UiTextTable() {
  static const std::vector<TUiText> table = {
      // Texts set from code.
      {"IDS_5", "Недоступно Direct3D ускорение. Функции аппаратной обработки видео не доступны.",
       "Warning! Direct3D not available. Please update drivers."},
      // The main window.
      {"TfrmMain.Caption", "Lumora", "Lumora"},
      {"TfrmMain.play_button.Hint", "Воспроизведение / пауза", "Play / pause"},
      {"TfrmMain.backward_button.Hint", "Предыдущий файл", "Previous file"},
      {"TfrmMain.forward_button.Hint", "Следующий файл", "Next file"},
      {"TfrmMain.shuffle_button.Hint", "Случайный порядок", "Shuffle"},
      {"TfrmMain.repeat_button.Hint", "Повторять список", "Repeat the list"},
      {"TfrmMain.equalizer_button.Hint", "Эквалайзер", "Equalizer"},
      {"TfrmMain.video_settings_button.Hint", "Настройки изображения", "Picture settings"},
      {"TfrmMain.load_button.Hint", "Открыть файлы", "Open files"},
      {"TfrmMain.playlist_button.Hint", "Список воспроизведения", "Playlist"},
      {"TfrmMain.volume_button.Hint", "Выключить звук", "Mute"},
      {"TfrmMain.volume_gauge.Hint", "Громкость", "Volume"},
      {"TfrmMain.AMP_button.Hint", "Усиление звука", "Sound booster"},
      {"TfrmMain.hq_button.Hint", "Улучшение изображения", "Picture booster"},
      {"TfrmMain.tv_button.Hint", "Вывести на второй монитор или ТВ",
       "Show on a second screen or TV"},
      {"TfrmMain.FullScr_button.Hint", "Во весь экран", "Fullscreen"},
      {"TfrmMain.progress.Hint", "Позиция", "Position"},
      {"TfrmMain.OpenDialog.Title", "Открыть", "Open"},
      {"TfrmMain.OpenDialog.Filter", "Все файлы", "All files"},
      // The playlist panel.
      {"Playlist.Caption", "Список воспроизведения", "Playlist"},
      {"Playlist.Empty", "Перетащите сюда файлы или папки", "Drop files or folders here"},
      // The error window.
      {"TEForm.Caption", "Ошибка", "Error"},
      {"TEForm.Label1.Caption",
       "Возможно файл, который вы хотите открыть,  поврежден или недоступен.", "Bad file"},
      {"TEForm.Button1.Caption", "OK", "OK"},
  };
  return table;
}

int ActiveLanguage() { return gLanguage; }

void SetActiveLanguage(int language) { gLanguage = language; }

std::string UiText(std::string_view key) { return UiText(key, gLanguage); }

std::string UiText(std::string_view key, int language) {
  const auto& table = UiTextTable();
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const TUiText& t) { return t.key == key; });
  if (it == table.end()) return std::string(key);
  return std::string(language == kLanguageEnglish ? it->english : it->russian);
}
