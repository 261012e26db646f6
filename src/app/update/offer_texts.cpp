/*
 * Joins the active language's UiText strings with the update reply's lines, each passed through
 * ValidUtf8, into the offer dialog's texts.
 */
#include "app/update/offer_texts.h"

#include "app/texts/ui_texts.h"
#include "platform/text/utf.h"

std::string OfferVersionLabel(const TUpdateReply& reply) {
  return UiText("IDS_47") + ValidUtf8(reply.versionLine);
}

std::string OfferChangeList(const TUpdateReply& reply) {
  const std::string bullet = UiText("IDS_48");
  std::string list;
  // No changes give an empty text, and the last change also ends with "\n".
  for (const std::string& change : reply.changes) list += bullet + ValidUtf8(change) + "\n";
  return list;
}

std::string UpdateFailureMessage() { return UiText("IDS_45") + "\n" + UiText("IDS_46"); }
