/*
 * Keeps the library's song rows in a SQLite file. OpenWithSchema opens or creates the database,
 * checks user_version, upgrades version 1 in place and applies the schema. Open retries once on a
 * fresh file after moving a failed one aside, and falls back to an in-memory database after that.
 * LoadAll, Save and Remove each prepare a short-lived Statement per call, and Begin and Commit
 * wrap a batch of writes in one transaction tracked by in_transaction_, which the destructor
 * commits before closing.
 */
#include "server/library/index_store.h"

#include <sqlite3.h>

#include <filesystem>

#include "server/library/file_names.h"

namespace quilla::server::library {
namespace {

// kSchema writes this as user_version; OpenWithSchema accepts 0 (a new file), 1 (upgraded first)
// and this value.
constexpr int kSchemaVersion = 2;

// Runs on every open. IF NOT EXISTS makes it a no-op on a current file, and on a new file it
// creates the table and stamps the version. path is a BLOB, and Save binds it and Text reads it as
// raw bytes, so it comes back unchanged.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path BLOB NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  title TEXT NOT NULL,
  artist TEXT NOT NULL,
  album TEXT NOT NULL,
  genre TEXT NOT NULL,
  duration_ms INTEGER NOT NULL,
  embedded_cover INTEGER NOT NULL,
  embedded_lyrics INTEGER NOT NULL,
  device INTEGER NOT NULL DEFAULT 0,
  inode INTEGER NOT NULL DEFAULT 0);
PRAGMA user_version = 2;
)sql";

// Version 1 knew no device and inode, and kept files TagLib could not read. Its rows keep
// their ids (addresses handed out stay valid); device and inode 0 match no file, so the
// next scan reads every file again once and drops what is no song.
constexpr const char* kUpgradeFrom1 = R"sql(
BEGIN;
ALTER TABLE songs ADD COLUMN device INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN inode INTEGER NOT NULL DEFAULT 0;
PRAGMA user_version = 2;
COMMIT;
)sql";

// A statement prepared for one use and finalised when it goes.
class Statement {
 public:
  // A failed prepare leaves statement_ null, so callers test it with operator bool before use.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Reads any column through sqlite3_column_blob, so TEXT and BLOB both come back as raw bytes with
// their stored length; NULL or an empty value gives an empty string.
std::string Text(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return bytes
             ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
             : std::string();
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the statement. The
  // length is passed explicitly, so embedded NUL bytes are kept.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Opens `path` and makes sure it holds our schema, upgrading an older one (`upgraded` then
// set); nullptr (and the reason) otherwise.
sqlite3* OpenWithSchema(const std::string& path, std::string* reason, bool* upgraded) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    *reason = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to two seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 2000);
  // Stays -1 when the version cannot be read, and -1 then counts as not usable.
  int version = -1;
  {
    Statement query(db, "PRAGMA user_version");
    if (query && sqlite3_step(query.get()) == SQLITE_ROW)
      version = sqlite3_column_int(query.get(), 0);
  }
  const bool usable = version == 0 || version == 1 || version == kSchemaVersion;
  char* message = nullptr;
  if (usable && version == 1) {
    *upgraded = sqlite3_exec(db, kUpgradeFrom1, nullptr, nullptr, &message) == SQLITE_OK;
  }
  // The count query checks that a songs table is there and readable, even when kSchema found one
  // already.
  if (!usable || message || sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db, "SELECT count(*) FROM songs", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *reason = message  ? message
              : usable ? sqlite3_errmsg(db)
                       : "index of another version (" + std::to_string(version) + ")";
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  // Write-ahead logging with normal syncing: a crash may lose the last changes (the next
  // scan finds them again) but never damages the index.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
               nullptr);
  return db;
}

}  // namespace

std::unique_ptr<IndexStore> IndexStore::Open(const std::string& path, std::string* note) {
  std::string reason;
  bool upgraded = false;
  sqlite3* db = OpenWithSchema(path, &reason, &upgraded);
  if (db && upgraded && note) {
    *note = "index " + path + " from an older version: every song is read again once";
  }
  if (!db) {
    std::error_code ignored;
    const std::string aside = path + ".broken";
    // Errors are ignored, so a missing file or a failed rename still leads to the second open; if
    // that open fails too, the store falls back to memory.
    std::filesystem::rename(path, aside, ignored);
    // The WAL and shared-memory files belong to the moved index, so they must not be applied to
    // the new one.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    std::string second_reason;
    db = OpenWithSchema(path, &second_reason, &upgraded);
    if (db) {
      if (note) *note = "index " + path + " unusable (" + reason + "), moved to " + aside;
    } else {
      db = OpenWithSchema(":memory:", &second_reason, &upgraded);
      if (note) *note = "index " + path + " unusable (" + reason + "), kept in memory only";
    }
  }
  if (!db) return nullptr;
  return std::unique_ptr<IndexStore>(new IndexStore(db));
}

IndexStore::IndexStore(sqlite3* db) : db_(db) {}

IndexStore::~IndexStore() {
  // Writes made since an open Begin are committed rather than lost when the store goes.
  if (in_transaction_) Commit();
  sqlite3_close(db_);
}

bool IndexStore::Execute(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void IndexStore::Begin() {
  if (!in_transaction_) in_transaction_ = Execute("BEGIN");
}

void IndexStore::Commit() {
  if (in_transaction_) Execute("COMMIT");
  // Cleared even when COMMIT fails, so the next Begin starts a new transaction.
  in_transaction_ = false;
}

std::vector<LibrarySong> IndexStore::LoadAll() {
  std::vector<LibrarySong> songs;
  Statement query(db_,
                  "SELECT id, path, size, mtime_ns, title, artist, album, genre, duration_ms, "
                  "embedded_cover, embedded_lyrics, device, inode FROM songs");
  while (query && sqlite3_step(query.get()) == SQLITE_ROW) {
    sqlite3_stmt* row = query.get();
    LibrarySong song;
    song.id = sqlite3_column_int64(row, 0);
    song.path = Text(row, 1);
    song.size = sqlite3_column_int64(row, 2);
    song.mtime_ns = sqlite3_column_int64(row, 3);
    song.title = Text(row, 4);
    song.artist = Text(row, 5);
    song.album = Text(row, 6);
    song.genre = Text(row, 7);
    song.duration_ms = sqlite3_column_int64(row, 8);
    song.embedded_cover = sqlite3_column_int(row, 9) != 0;
    song.embedded_lyrics = sqlite3_column_int(row, 10) != 0;
    song.device = static_cast<std::uint64_t>(sqlite3_column_int64(row, 11));
    song.inode = static_cast<std::uint64_t>(sqlite3_column_int64(row, 12));
    song.file_stem = FileStemText(song.path);
    songs.push_back(std::move(song));
  }
  return songs;
}

SongId IndexStore::Save(const LibrarySong& song) {
  Statement upsert(db_,
                   "INSERT INTO songs(path, size, mtime_ns, title, artist, album, genre, "
                   "duration_ms, embedded_cover, embedded_lyrics, device, inode) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
                   "ON CONFLICT(path) DO UPDATE SET size = ?2, mtime_ns = ?3, title = ?4, "
                   "artist = ?5, album = ?6, genre = ?7, duration_ms = ?8, embedded_cover = ?9, "
                   "embedded_lyrics = ?10, device = ?11, inode = ?12 RETURNING id");
  if (!upsert) return 0;
  sqlite3_stmt* s = upsert.get();
  sqlite3_bind_blob(s, 1, song.path.data(), static_cast<int>(song.path.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, song.size);
  sqlite3_bind_int64(s, 3, song.mtime_ns);
  BindText(s, 4, song.title);
  BindText(s, 5, song.artist);
  BindText(s, 6, song.album);
  BindText(s, 7, song.genre);
  sqlite3_bind_int64(s, 8, song.duration_ms);
  sqlite3_bind_int(s, 9, song.embedded_cover ? 1 : 0);
  sqlite3_bind_int(s, 10, song.embedded_lyrics ? 1 : 0);
  // SQLite integers are signed 64-bit: the bits go in as they are and come back so.
  sqlite3_bind_int64(s, 11, static_cast<sqlite3_int64>(song.device));
  sqlite3_bind_int64(s, 12, static_cast<sqlite3_int64>(song.inode));
  SongId id = 0;
  // RETURNING yields one row from either the insert or the update, so a known path returns its
  // existing id.
  if (sqlite3_step(s) == SQLITE_ROW) id = sqlite3_column_int64(s, 0);
  // Stepping until done lets the statement finish its write before it is finalised.
  while (sqlite3_step(s) == SQLITE_ROW) {
  }
  return id;
}

void IndexStore::Remove(SongId id) {
  Statement remove(db_, "DELETE FROM songs WHERE id = ?1");
  if (!remove) return;
  sqlite3_bind_int64(remove.get(), 1, id);
  sqlite3_step(remove.get());
}

}  // namespace quilla::server::library
