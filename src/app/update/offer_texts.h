#pragma once
// The texts of an update offer, built in one place for every check: the
// version label and the change list, from the reply and the active
// language's prefix and bullet.

#include <string>
#include <vector>

#include "system/update/update_reply.h"

// The prefix (IDS_47) followed by the reply's first line as written.
std::string OfferVersionLabel(const TUpdateReply& reply);
// One line per change: the bullet (IDS_48), the change and a line break.
// Bytes that are not UTF-8 show as replacement characters.
std::string OfferChangeList(const TUpdateReply& reply);
// The manual check's message when the server gave no answer: two lines.
std::string UpdateFailureMessage();
