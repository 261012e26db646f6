/*
 * Holds a fixed table of UI texts, each key with a Russian and an English value, plus a
 * process-wide language index. UiText scans the table from the start, so the first row with a key
 * wins. It returns the English value only for kLanguageEnglish and the Russian one for every other
 * index, and it returns the key itself when no row matches.
 */
#include "app/texts/ui_texts.h"

#include <algorithm>

namespace {

// Starts at the built-in value, so texts are Russian until SetActiveLanguage runs; a plain int
// with no synchronisation, read and written on the main thread.
int gLanguage = kLanguageBuiltIn;

}  // namespace

// Built once, on the first call, as a function-local static whose first initialisation C++ makes
// thread-safe; the views point at string literals of static storage, so they stay valid for the
// whole run.
const std::vector<TUiText>& UiTextTable() {
  // Each row needs both values, even where they are equal (the band labels, the language names,
  // OK), since a lookup never falls back from one column to the other. Keys match exactly and
  // case-sensitively; row order matters only if a key appears twice.
  static const std::vector<TUiText> table = {
      // Texts set from code.
      {"IDS_5", "Недоступно Direct3D ускорение. Функции аппаратной обработки видео не доступны.",
       "Warning! Direct3D not available. Please update drivers."},
      {"IDS_7", "Медиафайлы|", "Mediafiles|"},
      {"IDS_8", "Видеофайлы|", "Video|"},
      {"IDS_9", "Аудиофайлы|", "Audio|"},
      {"IDS_10", "Без субтитров", "No subtitles"},
      {"IDS_13", "Открыть в интернете", "Open WEB Link"},
      {"IDS_14", "Введите адрес потока", "Insert stream url"},
      {"IDS_42", "Вывыести на ТВ", "Show on TV"},
      {"IDS_44", "Вернуться с ТВ", "Return from TV"},
      // The update check.
      {"IDS_45", "Не удалось проверить обновление программы", "Could not check for updates"},
      {"IDS_46", "Проверьте подключение к сети", "Check your network connection"},
      {"IDS_47", "Версия  ", "Version  "},
      {"IDS_48", "●  ", "●  "},
      // The main window's menu.
      {"TfrmMain.N18.Caption", "Открыть файл", "Open file"},
      {"TfrmMain.N20.Caption", "Открыть в интернете", "Open Web link"},
      {"TfrmMain.Z1.Caption", "Язык", "Language"},
      {"TfrmMain.mnLang1.Caption", "Русский", "Русский"},
      {"TfrmMain.N22.Caption", "English", "English"},
      {"TfrmMain.N3.Caption", "Настройка", "Settings"},
      {"TfrmMain.N7.Caption", "Какие файлы открывать?", "File associations"},
      {"TfrmMain.mnOnTOP.Caption", "Поверх всех окон", "ON TOP"},
      {"TfrmMain.N8.Caption", "Пропорции изображения", "video aspect ratios"},
      {"TfrmMain.N10.Caption", "Сохранять пропорции", "save video aspect ratio"},
      {"TfrmMain.N1691.Caption", "4:3 в 16:9", "4:3 to 16:9"},
      {"TfrmMain.mnSet100prc.Caption", "Установить оптимальный размер", "Set optimal video size"},
      {"TfrmMain.N14.Caption", "Плейлист", "Playlist"},
      {"TfrmMain.mnFileInfo.Caption", "Информация о файле", "File information"},
      {"TfrmMain.N21.Caption", "Видеодорожка", "Videotrack"},
      {"TfrmMain.N1.Caption", "Аудиодорожка", "Audiotrack"},
      {"TfrmMain.N2.Caption", "Субтитры", "Subtitles"},
      {"TfrmMain.N9.Caption", "Справка и поддержка", "Help and Support"},
      {"TfrmMain.N17.Caption", "Проверить обновления", "Check update"},
      {"TfrmMain.N6.Caption", "Как пользоваться?", "Help online"},
      {"TfrmMain.mnSupport.Caption", "Техническая поддержка", "Support online"},
      {"TfrmMain.N5.Caption", "О программе", "About"},
      {"TfrmMain.N4.Caption", "Закрыть", "Close"},
      // The main window's dialogs.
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
      {"TfrmMain.FullScr_button.Hint", "Во весь экран", "Fullscreen"},
      {"TfrmMain.progress.Hint", "Позиция", "Position"},
      {"TfrmMain.OpenDialog.Title", "Открыть", "Open"},
      {"TfrmMain.OpenDialog.Filter", "Все файлы", "All files"},
      {"IDS_100", "Не удалось сохранить плейлист", "The playlist could not be saved"},
      {"TfrmMain.SaveDialog.Title", "Сохранить плейлист", "Save playlist"},
      {"TfrmMain.SaveDialog.Filter", "Плейлист M3U (*.m3u)", "M3U playlist (*.m3u)"},
      // The playlist panel.
      // The file information window.
      {"TfrFileInfo.Caption", "Информация о файле", "File information"},
      {"TfrFileInfo.Close.Hint", "Закрыть (Esc)", "Close (Esc)"},
      // The about window.
      // The update offer.
      {"TfrmUpdateOffer.Caption", "Обновление Lumora", "Lumora update"},
      {"TfrmUpdateOffer.lblTitle.Caption", "Обнаружена новая версия программы",
       "A new version of the program is available"},
      {"TfrmUpdateOffer.lblVersion.Caption", "Lumora версия 3.4.5.7", "Lumora version 3.4.5.7"},
      {"TfrmUpdateOffer.lblChanges.Caption", "Что нового?", "What is new?"},
      {"TfrmUpdateOffer.lblSkip.Caption", "пропустить эту версию", "skip this version"},
      {"TfrmUpdateOffer.btnDownload.Caption", "Перейти на страницу загрузки",
       "Go to the download page"},
      {"TfrmUpdateOffer.btnCancel.Caption", "Отмена", "Cancel"},
      {"TfrmAbout.Caption", "О программе", "About"},
      {"TfrmAbout.Description", "Видео- и аудиоплеер", "Video and audio player"},
      {"TfrmAbout.Version", "Версия", "Version"},
      {"TfrmAbout.OK", "OK", "OK"},
      {"TfrPlaylist.btn_open.Caption", "Открыть", "Open"},
      {"TfrPlaylist.btn_open.Hint", "открыть файлы", "Open files"},
      {"TfrPlaylist.btn_add.Caption", "Добавить", "Add"},
      {"TfrPlaylist.btn_add.Hint", "Добавить в плейлист", "Add to playlist"},
      {"TfrPlaylist.btn_save.Caption", "Сохранить", "Save"},
      {"TfrPlaylist.btn_save.Hint", "Сохранить плейлист", "Save playlist"},
      {"TfrPlaylist.VT.EmptyText", "Перетащите сюда файлы или папки", "Drop files or folders here"},
      // The picture settings window.
      {"TForm_Video.Caption", "Видеопроцессор", "Videoparameters"},
      {"TForm_Video.lbl2.Caption", "Яркость", "Brightness"},
      {"TForm_Video.lbl3.Caption", "Контраст", "Contrast"},
      {"TForm_Video.lbl5.Caption", "Насыщенность", "Saturation"},
      {"TForm_Video.btn_reset.Caption", "Сбросить", "Reset"},
      {"TForm_Video.btn_save.Caption", "Сохранить", "Save"},
      {"TForm_Video.btn_cancel.Caption", "Отменить", "Cancel"},
      // The equalizer window.
      {"TDSP_Form.Caption", "Эквалайзер", "Equalizer"},
      {"TDSP_Form.chk_eq.Caption", "Включен", "On"},
      {"TDSP_Form.btn_reset.Caption", "Сбросить", "Reset"},
      {"TDSP_Form.btn_save.Caption", "Сохранить", "Save"},
      {"TDSP_Form.btn_cancel.Caption", "Отменить", "Cancel"},
      {"TDSP_Form.lbl1.Caption", "60", "60"},
      {"TDSP_Form.lbl2.Caption", "170", "170"},
      {"TDSP_Form.lbl3.Caption", "310", "310"},
      {"TDSP_Form.lbl4.Caption", "600", "600"},
      {"TDSP_Form.lbl5.Caption", "1k", "1k"},
      {"TDSP_Form.lbl6.Caption", "3k", "3k"},
      {"TDSP_Form.lbl7.Caption", "6k", "6k"},
      {"TDSP_Form.lbl8.Caption", "12k", "12k"},
      {"TDSP_Form.lbl9.Caption", "14k", "14k"},
      {"TDSP_Form.lbl10.Caption", "16k", "16k"},
      {"TDSP_Form.grp_amp.Caption", " Auto-Leveler ", " Auto-Leveler "},
      {"TDSP_Form.chk_AMP.Caption", "Enable", "Enable"},
      {"TDSP_Form.Label1.Caption", "Attack Time", "Attack Time"},
      {"TDSP_Form.lbl11.Caption", "Release Time", "Release Time"},
      {"TDSP_Form.Label2.Caption", "MAX Amplification", "MAX Amplification"},
      // The error window.
      {"TEForm.Caption", "Ошибка", "Error"},
      {"TEForm.Label1.Caption",
       "Возможно файл, который вы хотите открыть,  поврежден или недоступен.", "Bad file"},
      {"TEForm.Button1.Caption", "OK", "OK"},
  };
  return table;
}

// Returns the stored value unchanged, even one outside 0 to 2.
int ActiveLanguage() { return gLanguage; }

// Stores any value without a check: SetActiveLanguage(5) later gives the Russian texts, like 0 and
// 1.
void SetActiveLanguage(int language) { gLanguage = language; }

// Reads the language at call time; a text fetched earlier keeps its language until it is fetched
// again.
std::string UiText(std::string_view key) { return UiText(key, gLanguage); }

// For example, UiText("IDS_10", 2) gives "No subtitles", the same key with 0 or 1 gives the
// Russian value, and UiText("IDS_999", 2) gives "IDS_999".
std::string UiText(std::string_view key, int language) {
  const auto& table = UiTextTable();
  // A linear scan of about 120 rows on every call; the string_view comparison needs equal length
  // and equal bytes.
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const TUiText& t) { return t.key == key; });
  // The key comes back as a new string, so a missing text shows up on screen under its key.
  if (it == table.end()) return std::string(key);
  // Each call returns a fresh std::string copy.
  return std::string(language == kLanguageEnglish ? it->english : it->russian);
}
