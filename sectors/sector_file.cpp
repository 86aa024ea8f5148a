// The sector file: 147-byte records, record n for sector n, read by the
// viewer and rewritten in one place by the bust recording.
#include "sectors/sector_file.h"

#include "platform/base/text.h"
#include "platform/dos/files.h"
#include "startup/config_lines.h"

namespace dorvane {
namespace {

enum Field { kHead = 1, kWarp = 2, kPort = 3, kNote = 4 };

std::unique_ptr<RecordFile> OpenRecords(const Text& path, RecordFile::Access access) {
  return RecordFile::open(path, kSectorRecordLength, {kSectorFieldWidths.begin(), kSectorFieldWidths.end()}, access);
}

}  // namespace

struct SectorFile::Impl {
  RecordFile* file = nullptr;
};

SectorFile::SectorFile(Session& s, const Text& path) : s_(s), impl_(std::make_unique<Impl>()) {
  channel_ = s.p.channels.free_channel();
  // Read-only: the viewer never writes, so a write-protected file still shows.
  impl_->file = &s.p.channels.attach(channel_, OpenRecords(path, RecordFile::Access::ReadOnly));
}

SectorFile::~SectorFile() {
  try {
    close();
  } catch (...) {  // unwinding already: the first failure is the one reported
  }
}

void SectorFile::close() {
  if (!impl_->file) return;
  impl_->file = nullptr;
  s_.p.channels.close(channel_);
}

long SectorFile::records() const { return impl_->file ? impl_->file->records() : 0; }

SectorRecord SectorFile::get(Extended n) {
  long number = RecordNumberOf(n, records());
  if (number == 0) return BlankSectorRecord();
  RecordFile& f = *impl_->file;
  f.get(number);
  return {f.field(kHead), f.field(kWarp), f.field(kPort), f.field(kNote)};
}

Text SectorFilePath(Session& s, const Text& name) { return s.ConfigText(config_line::kDataPath) + name + ".ZAX"; }

Text CaptureFilePath(Session& s, const Text& name) { return s.ConfigText(config_line::kDataPath) + name + ".TMP"; }

bool RecordBust(Session& s, const Text& path, Extended n) {
  int channel = s.p.channels.free_channel();
  RecordFile& f = s.p.channels.attach(channel, OpenRecords(path, RecordFile::Access::ReadWrite));
  struct Closer {
    Session& s;
    int channel;
    ~Closer() {
      try {
        s.p.channels.close(channel);
      } catch (...) {
      }
    }
  } closer{s, channel};

  long number = RecordNumberOf(n, f.records());
  if (number == 0) return false;  // a bust is never recorded by making the file longer
  f.get(number);
  Text date = left(s.p.process->today() + Text(kDateWidth, ' '), kDateWidth);
  Text note = f.field(kNote);
  f.set_field(kNote, date + right(note, kNoteWidth - kDateWidth));
  // HeadField, WarpField and PortField stay in the buffer exactly as read.
  f.put(number);
  return true;
}

}  // namespace dorvane
