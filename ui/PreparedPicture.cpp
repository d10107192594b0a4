/*
 * Encodes each copied picture for the clipboard on one background thread. The constructor queues
 * the picture together with a shared PictureEncodings record. The Encoder thread takes the jobs in
 * turn, writes BMP and then PNG, and raises made after each format. encoded() waits on the
 * condition variable until its format is counted. The destructor only sets dropped, so the thread
 * stores empty bytes for the formats it has not begun. Shared ownership keeps the record alive
 * until the job ends.
 */
#include "ui/PreparedPicture.h"

#include <QBuffer>
#include <QImageWriter>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The formats in the order they are made: the quick one first.
struct Format {
    const char* mimeType;
    const char* writerFormat;
};
// Order matters: made counts formats from the front, so BMP is ready before PNG.
constexpr Format Formats[] = {{"image/bmp", "bmp"}, {"image/png", "png"}};
constexpr int FormatCount = int(std::size(Formats));

}  // namespace

// The encodings of one copy, shared by the copy and the encoding thread.
struct PictureEncodings {
    std::mutex mutex;
    std::condition_variable ready;
    QByteArray bytes[FormatCount];
    // bytes[i] is final once made > i; made is written only under mutex, and each raise is
    // announced on ready.
    int made = 0;                      // the first made formats are ready
    std::atomic<bool> dropped {false};   // the copy is gone
};

namespace {

// The one thread that makes the encodings, for as long as the program runs.
class Encoder {
public:
    static Encoder& instance()
    {
        static Encoder encoder;
        return encoder;
    }

    void add(std::shared_ptr<PictureEncodings> encodings, QImage picture)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back({std::move(encodings), std::move(picture)});
        }
        wake_.notify_one();
    }

    ~Encoder()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
            // Queued jobs are still run, but dropped makes each one skip the encoding and mark its
            // formats made with empty bytes, so a reader blocked in encoded() is woken.
            for (Job& job : jobs_)
                job.encodings->dropped = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    struct Job {
        std::shared_ptr<PictureEncodings> encodings;
        QImage picture;
    };

    // The thread starts when the function-local singleton is first built. It runs until the
    // destructor at program exit sets ending_ and joins it.
    Encoder() : thread_([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            // Returns only once ending_ is set and the queue has drained.
            if (jobs_.empty())
                return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            encode(job);
            job = Job();   // the picture is let go outside the lock
            lock.lock();
        }
    }

    static void encode(const Job& job)
    {
        PictureEncodings& encodings = *job.encodings;
        for (int i = 0; i < FormatCount; ++i) {
            QByteArray bytes;
            // A dropped copy still has its slot filled, with empty bytes, so made keeps advancing.
            if (!encodings.dropped) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, Formats[i].writerFormat);
                // A failed write leaves the bytes empty, and retrieveData then reports no data for
                // that format.
                if (!writer.write(job.picture))
                    bytes.clear();
            }
            std::lock_guard<std::mutex> lock(encodings.mutex);
            encodings.bytes[i] = std::move(bytes);
            encodings.made = i + 1;
            encodings.ready.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace

PreparedPicture::PreparedPicture(QImage picture)
    : picture_(std::move(picture)), encodings_(std::make_shared<PictureEncodings>())
{
    Encoder::instance().add(encodings_, picture_);
}

PreparedPicture::~PreparedPicture()
{
    // Only a flag: the encoder may still hold the shared record, which stays alive through its own
    // shared_ptr.
    encodings_->dropped = true;
}

QStringList PreparedPicture::formats() const
{
    // PNG first: the format a reader should prefer.
    QStringList list;
    // Formats is walked backwards, so PNG is listed before BMP.
    for (int i = FormatCount - 1; i >= 0; --i)
        list << QString::fromLatin1(Formats[i].mimeType);
    return list;
}

QByteArray PreparedPicture::encoded(const QString& mimeType) const
{
    for (int i = 0; i < FormatCount; ++i) {
        if (mimeType != QLatin1String(Formats[i].mimeType))
            continue;
        std::unique_lock<std::mutex> lock(encodings_->mutex);
        // Blocks the caller until the encoder has passed format i.
        encodings_->ready.wait(lock, [this, i] { return encodings_->made > i; });
        return encodings_->bytes[i];
    }
    return QByteArray();
}

QVariant PreparedPicture::retrieveData(const QString& mimeType, QMetaType) const
{
    const QByteArray bytes = encoded(mimeType);
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}
