#include <gtest/gtest.h>

#include <string>

#include "service/LogRedaction.h"

namespace Quellora {
namespace {

struct IdCase {
  const char* id;
  const char* shown;
};

// Ids are counted and cut in characters, so an Okta login with accented letters,
// another script or emoji never leaves half a character in the log.
TEST(LogRedaction, ATruncatedIdShowsWholeLeadingCharactersOfLongIdsOnly) {
  const IdCase cases[] = {
      {"", "…"},
      {"Mq7", "…"},
      {"MQ7Z-K3X", "…"},
      {"MQ7Z-K3X9P", "MQ7Z…"},
      {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3F25…"},
      {"éléonore.dupont@example.fr", "éléo…"},
      {"ééééé", "…"},                     // five characters in ten bytes: short
      {"日本語のユーザー名", "日本語の…"},  // nine characters
      {"😀😀😀😀😀😀😀😀😀", "😀😀😀😀…"},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(truncatedId(c.id), c.shown) << c.id;
  }
}

}  // namespace
}  // namespace Quellora
