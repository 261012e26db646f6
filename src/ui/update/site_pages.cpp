/*
 * Builds a site page's address from the configured host and a topic and hands it to the desktop to
 * open, ignoring whether that works.
 */
#include "ui/update/site_pages.h"

#include <QDesktopServices>
#include <QUrl>

#include "system/update/update_hosts.h"

void OpenSitePage(std::string_view topic) {
  const std::string url = SitePageUrl(SiteHost(), topic);
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}
