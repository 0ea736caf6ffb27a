#pragma once
// The collations "chinese_asc" and "chinese_desc": ICU's Chinese (pinyin) order.

struct sqlite3;

namespace fw {

// Registers both collations on the handle; returns an SQLite result code.
int RegisterChineseCollations(sqlite3 *handle);

} // namespace fw
