#include "platform/mqtt/MqttClient.h"

#include <MQTTAsync.h>

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>

#include <malloc.h>

#include <deque>
#include <utility>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Shared between the owner and Paho's threads. Paho keeps a raw pointer to it as callback
// context; the owner clears `owner` under the lock before it goes away, so no event is ever
// delivered to a dead object.
struct MqttClientRelay : std::enable_shared_from_this<MqttClientRelay>
{
    std::mutex lock;
    MqttClient *owner = nullptr;
    quint64 generation = 0;
    // Events wait here under `lock` and the owner's thread takes them in order, so what a Paho
    // thread built is handed over through this lock alone.
    std::deque<std::function<void(MqttClient *)>> events;
    std::deque<qint64> sizes; // beside `events`
    std::function<int(const QString &)> payloadLimit; // set before any connection
    qint64 pendingLimit = MqttClient::kMaxPendingBytes;
    qint64 dropped = 0;
    qint64 pendingBytes = 0;   // payloads in `events`
    qint64 burstBytes = 0;     // the most pendingBytes held since the queue was last empty
    bool droppedInBurst = false;
    // Publications with QoS 1 or 2 of the current connection attempt not yet acknowledged, and
    // what starts a disconnect once they are.
    quint64 flightGeneration = 0;
    int inFlight = 0;
    std::function<void()> whenFlushed;

    void publishFinished(quint64 gen)
    {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(lock);
            if (gen != flightGeneration || inFlight == 0)
                return;
            if (--inFlight == 0)
                fn = std::exchange(whenFlushed, nullptr);
        }
        if (fn)
            fn();
    }

    // Messages over their topic's limit go before they are copied or handed on.
    bool tooLarge(const QString &topic, int length)
    {
        std::lock_guard<std::mutex> g(lock);
        return payloadLimit && length > payloadLimit(topic);
    }

    // Under `lock`.
    void wake()
    {
        std::weak_ptr<MqttClientRelay> self = shared_from_this();
        QMetaObject::invokeMethod(owner, [self]() {
            if (auto r = self.lock())
                r->deliver();
        }, Qt::QueuedConnection);
    }

    // payloadBytes: the size of the message the event carries (0 for other events).
    void post(std::function<void(MqttClient *)> fn, qint64 payloadBytes = 0)
    {
        std::lock_guard<std::mutex> g(lock);
        if (!owner)
            return;
        if (payloadBytes > 0 && pendingBytes + payloadBytes > pendingLimit) {
            if (!droppedInBurst)
                qWarning("MQTT: the program is behind by %lld bytes; messages are dropped", pendingBytes);
            droppedInBurst = true;
            ++dropped;
            return;
        }
        pendingBytes += payloadBytes;
        burstBytes = std::max(burstBytes, pendingBytes);
        events.push_back(std::move(fn));
        sizes.push_back(payloadBytes);
        if (events.size() > 1)
            return; // a wake-up is already on its way
        wake();
    }

    // On the owner's thread: runs the waiting events, a slice at a time; one may delete the owner.
    void deliver()
    {
        QElapsedTimer slice;
        slice.start();
        for (int handled = 1;; ++handled) {
            std::function<void(MqttClient *)> fn;
            MqttClient *o;
            {
                std::lock_guard<std::mutex> g(lock);
                if (!owner || events.empty())
                    return;
                fn = std::move(events.front());
                o = owner;
            }
            QPointer<MqttClient> alive(o);
            fn(o);
            fn = nullptr; // the payload it held goes now
            bool trim = false;
            {
                std::lock_guard<std::mutex> g(lock);
                if (!events.empty()) {
                    events.pop_front();
                    pendingBytes -= sizes.front();
                    sizes.pop_front();
                }
                if (!alive)
                    return;
                if (events.empty()) {
                    trim = burstBytes >= MqttClient::kTrimAfterBytes;
                    burstBytes = 0;
                    droppedInBurst = false;
                } else if (handled >= MqttClient::kSliceEvents || slice.elapsed() >= MqttClient::kSliceMs) {
                    wake();
                    return;
                }
            }
            // The burst's payloads were freed into the heaps of this thread and Paho's, whose
            // free pages would otherwise stay with the process.
            if (trim)
                malloc_trim(0);
        }
    }

    static void onLost(void *ctx, char *)
    {
        auto *r = static_cast<MqttClientRelay *>(ctx);
        quint64 gen;
        {
            std::lock_guard<std::mutex> g(r->lock);
            gen = r->generation;
        }
        r->post([gen](MqttClient *c) { c->onConnectionLost(gen); });
    }

    static int onMessage(void *ctx, char *topicName, int topicLen, MQTTAsync_message *m)
    {
        auto *r = static_cast<MqttClientRelay *>(ctx);
        const QString topic = topicLen > 0 ? QString::fromUtf8(topicName, topicLen) : QString::fromUtf8(topicName);
        if (r->tooLarge(topic, m->payloadlen)) {
            MQTTAsync_freeMessage(&m);
            MQTTAsync_free(topicName);
            return 1;
        }
        const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
        MQTTAsync_freeMessage(&m);
        MQTTAsync_free(topicName);
        r->post([payload, topic](MqttClient *c) { Q_EMIT c->messageReceived(payload, topic); }, payload.size());
        return 1;
    }

    static void connectOk(void *ctx, MQTTAsync_successData *);
    static void connectFailed(void *ctx, MQTTAsync_failureData *);
};

namespace {

// A context handed to Paho with a request. Paho frees nothing: the request's callback does, or,
// when the handle is destroyed first (its pending callbacks never come), the client does after
// MQTTAsync_destroy. Every live context is listed here so exactly one of the two frees it.
struct PahoContext
{
    virtual ~PahoContext() = default;
    void *handle = nullptr;
};

std::mutex &contextLock()
{
    static std::mutex m;
    return m;
}

// Keyed by the pointer exactly as Paho hands it back.
std::unordered_map<void *, PahoContext *> &liveContexts()
{
    static auto *m = new std::unordered_map<void *, PahoContext *>; // outlives every client, even static ones
    return *m;
}

template<typename T>
T *track(T *ctx)
{
    std::lock_guard<std::mutex> g(contextLock());
    liveContexts().emplace(static_cast<void *>(ctx), ctx);
    return ctx;
}

// The callback's claim on its context: null when the client already freed it.
template<typename T>
T *claim(void *ctx)
{
    std::lock_guard<std::mutex> g(contextLock());
    if (liveContexts().erase(ctx) == 0)
        return nullptr;
    return static_cast<T *>(ctx);
}

// After MQTTAsync_destroy: the contexts of that handle whose callbacks will never come.
void freeContextsOf(void *handle)
{
    std::vector<PahoContext *> orphans;
    {
        std::lock_guard<std::mutex> g(contextLock());
        for (auto it = liveContexts().begin(); it != liveContexts().end();) {
            if (it->second->handle == handle) {
                orphans.push_back(it->second);
                it = liveContexts().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (PahoContext *c : orphans)
        delete c;
}

// One connection attempt: which relay and which generation its answer belongs to.
struct AttemptContext final : PahoContext
{
    AttemptContext(void *h, std::shared_ptr<MqttClientRelay> r, quint64 g) : relay(std::move(r)), generation(g)
    {
        handle = h;
    }
    std::shared_ptr<MqttClientRelay> relay;
    quint64 generation;
};

struct DisconnectWait final : PahoContext
{
    DisconnectWait(void *h, std::shared_ptr<QSemaphore> d) : done(std::move(d)) { handle = h; }
    std::shared_ptr<QSemaphore> done; // null when nobody waits
};

void disconnectFinished(void *ctx)
{
    auto *w = claim<DisconnectWait>(ctx);
    if (!w)
        return;
    if (w->done)
        w->done->release();
    delete w;
}

void disconnectOk(void *ctx, MQTTAsync_successData *)
{
    disconnectFinished(ctx);
}

void disconnectFailed(void *ctx, MQTTAsync_failureData *)
{
    disconnectFinished(ctx);
}

// Sends the DISCONNECT; done is released when it ends. False when it could not be started.
// Paho's own wait for outgoing messages is not used: it notices them done only at its next
// second-long turn, so the client waits for their acknowledgements itself first.
bool startDisconnect(MQTTAsync handle, const std::shared_ptr<QSemaphore> &done)
{
    auto *w = track(new DisconnectWait(handle, done));
    MQTTAsync_disconnectOptions opts = MQTTAsync_disconnectOptions_initializer;
    opts.timeout = 0;
    opts.onSuccess = disconnectOk;
    opts.onFailure = disconnectFailed;
    opts.context = w;
    if (MQTTAsync_disconnect(handle, &opts) == MQTTASYNC_SUCCESS)
        return true;
    delete claim<DisconnectWait>(w);
    return false;
}

struct PublishContext final : PahoContext
{
    PublishContext(void *h, std::shared_ptr<MqttClientRelay> r, quint64 g) : relay(std::move(r)), generation(g)
    {
        handle = h;
    }
    std::shared_ptr<MqttClientRelay> relay;
    quint64 generation;
};

void publishFinished(void *ctx)
{
    auto *p = claim<PublishContext>(ctx);
    if (!p)
        return;
    p->relay->publishFinished(p->generation);
    delete p;
}

void publishOk(void *ctx, MQTTAsync_successData *)
{
    publishFinished(ctx);
}

void publishFailed(void *ctx, MQTTAsync_failureData *)
{
    publishFinished(ctx);
}

// Paho has no callback for the broker's answer to a keep-alive ping; its protocol trace names each
// PINGRESP with the client id. The trace goes to this one process-wide callback, which hands it to
// every relay of that client id. No Paho call is ever made under pingLock(): Paho holds its own
// log lock while it calls back.
std::mutex &pingLock()
{
    static std::mutex m;
    return m;
}

std::unordered_multimap<std::string, std::weak_ptr<MqttClientRelay>> &pingListeners()
{
    static auto *m = new std::unordered_multimap<std::string, std::weak_ptr<MqttClientRelay>>;
    return *m;
}

// The client id a trace line reports a PINGRESP for, or "" for any other line.
std::string pingResponder(const char *message)
{
    static const std::string tail = " <- PINGRESP";
    const std::string line = message ? message : "";
    if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return std::string();
    return line.substr(0, line.size() - tail.size());
}

void onTrace(enum MQTTASYNC_TRACE_LEVELS, char *message)
{
    const std::string head = pingResponder(message);
    if (head.empty())
        return;
    std::vector<std::shared_ptr<MqttClientRelay>> hit;
    {
        std::lock_guard<std::mutex> g(pingLock());
        for (auto &entry : pingListeners()) {
            // The line reads "<time> <socket> <client id> <- PINGRESP".
            const std::string &id = entry.first;
            if (head.size() > id.size() && head.compare(head.size() - id.size(), id.size(), id) == 0 &&
                head[head.size() - id.size() - 1] == ' ') {
                if (auto r = entry.second.lock())
                    hit.push_back(std::move(r));
            }
        }
    }
    for (const auto &r : hit)
        r->post([](MqttClient *c) { Q_EMIT c->pingResponseReceived(); });
}

// Paho formats a trace line for every packet of every client while a trace callback is set, at
// the cost of a clock read and a formatted line on the path of each message; it is set only while
// some client has a receiver for its ping answers. Switched under its own lock, never pingLock().
std::mutex &traceSwitchLock()
{
    static std::mutex m;
    return m;
}

void listenForPings(const std::string &clientId, const std::shared_ptr<MqttClientRelay> &relay)
{
    std::lock_guard<std::mutex> s(traceSwitchLock());
    bool first = false;
    {
        std::lock_guard<std::mutex> g(pingLock());
        auto &all = pingListeners();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->second.lock() == relay)
                return;
        first = all.empty();
        all.emplace(clientId, relay);
    }
    if (first) {
        MQTTAsync_setTraceCallback(&onTrace);
        MQTTAsync_setTraceLevel(MQTTASYNC_TRACE_PROTOCOL);
    }
}

void stopListeningForPings(const MqttClientRelay *relay)
{
    std::lock_guard<std::mutex> s(traceSwitchLock());
    bool none = false;
    {
        std::lock_guard<std::mutex> g(pingLock());
        auto &all = pingListeners();
        const bool had = !all.empty();
        for (auto it = all.begin(); it != all.end();) {
            auto r = it->second.lock();
            if (!r || r.get() == relay)
                it = all.erase(it);
            else
                ++it;
        }
        none = had && all.empty();
    }
    if (none)
        MQTTAsync_setTraceCallback(nullptr);
}

} // namespace

void MqttClientRelay::connectOk(void *ctx, MQTTAsync_successData *)
{
    auto *a = claim<AttemptContext>(ctx);
    if (!a)
        return;
    const quint64 gen = a->generation;
    a->relay->post([gen](MqttClient *c) { c->onAttemptResult(gen, true); });
    delete a;
}

void MqttClientRelay::connectFailed(void *ctx, MQTTAsync_failureData *)
{
    auto *a = claim<AttemptContext>(ctx);
    if (!a)
        return;
    const quint64 gen = a->generation;
    a->relay->post([gen](MqttClient *c) { c->onAttemptResult(gen, false); });
    delete a;
}

int MqttClient::pendingRequestContexts()
{
    std::lock_guard<std::mutex> g(contextLock());
    return int(liveContexts().size());
}

void MqttClient::setPayloadLimit(std::function<int(const QString &topic)> limit)
{
    std::lock_guard<std::mutex> g(m_relay->lock);
    m_relay->payloadLimit = std::move(limit);
}

void MqttClient::setPendingLimit(qint64 bytes)
{
    std::lock_guard<std::mutex> g(m_relay->lock);
    m_relay->pendingLimit = bytes;
}

qint64 MqttClient::droppedMessages() const
{
    std::lock_guard<std::mutex> g(m_relay->lock);
    return m_relay->dropped;
}

MqttClient::MqttClient(QObject *parent) : QObject(parent), m_relay(std::make_shared<MqttClientRelay>())
{
    m_relay->owner = this;
}

MqttClient::~MqttClient()
{
    {
        std::lock_guard<std::mutex> g(m_relay->lock);
        m_relay->owner = nullptr;
    }
    releaseHandle(m_state != Disconnected);
}

void MqttClient::releaseHandle(bool flush)
{
    if (!m_handle)
        return;
    MQTTAsync h = m_handle;
    if (m_pendingDisconnect)
        awaitDisconnect();
    else if (flush && MQTTAsync_isConnected(h)) {
        beginDisconnect();
        awaitDisconnect();
    }
    stopListeningForPings(m_relay.get());
    MQTTAsync_setCallbacks(h, nullptr, nullptr, nullptr, nullptr);
    MQTTAsync_destroy(&h);
    freeContextsOf(m_handle);
    m_handle = nullptr;
    m_pendingDisconnect.reset();
    m_handleKey.clear();
    std::lock_guard<std::mutex> g(m_relay->lock);
    m_relay->inFlight = 0;
    m_relay->whenFlushed = nullptr;
}

void MqttClient::beginDisconnect()
{
    auto done = std::make_shared<QSemaphore>();
    m_pendingDisconnect = done;
    MQTTAsync h = m_handle;
    std::function<void()> start = [h, done] {
        if (!startDisconnect(h, done))
            done->release();
    };
    {
        std::lock_guard<std::mutex> g(m_relay->lock);
        if (m_relay->inFlight > 0) {
            m_relay->whenFlushed = std::move(start);
            return;
        }
    }
    start();
}

void MqttClient::awaitDisconnect()
{
    const std::shared_ptr<QSemaphore> done = std::move(m_pendingDisconnect);
    m_pendingDisconnect.reset();
    if (!done || done->tryAcquire(1, kDisconnectFlushMs))
        return;
    // The broker never acknowledged what was in flight: disconnect without it.
    std::function<void()> late;
    {
        std::lock_guard<std::mutex> g(m_relay->lock);
        late = std::exchange(m_relay->whenFlushed, nullptr);
    }
    if (late)
        late();
    done->tryAcquire(1, kDisconnectTailMs);
}

void MqttClient::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&MqttClient::pingResponseReceived))
        return;
    m_wantsPings = true;
    if (m_handle)
        listenForPings(m_clientId.toStdString(), m_relay);
}

void MqttClient::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method: every connection of the object went at once.
    if (signal.isValid() && signal != QMetaMethod::fromSignal(&MqttClient::pingResponseReceived))
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&MqttClient::pingResponseReceived)))
        return;
    m_wantsPings = false;
    stopListeningForPings(m_relay.get());
}

void MqttClient::setState(ClientState s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
    if (s == Connected)
        Q_EMIT connected();
    else if (s == Disconnected)
        Q_EMIT disconnected();
}

void MqttClient::connectToHost()
{
    if (m_state != Disconnected)
        return;
    // Let the ending connection finish before the handle is used again.
    if (m_pendingDisconnect)
        awaitDisconnect();
    const QByteArray uri = QStringLiteral("tcp://%1:%2").arg(m_host).arg(m_port).toUtf8();
    const QString key = QString::fromUtf8(uri) + QLatin1Char('\n') + m_clientId;
    if (m_handle && key != m_handleKey)
        releaseHandle(false);

    const quint64 gen = ++m_generation;
    {
        std::lock_guard<std::mutex> g(m_relay->lock);
        m_relay->generation = gen;
        // Publications of an earlier connection are never waited for again.
        m_relay->flightGeneration = gen;
        m_relay->inFlight = 0;
        m_relay->whenFlushed = nullptr;
    }
    setState(Connecting);

    if (!m_handle) {
        MQTTAsync h = nullptr;
        if (MQTTAsync_create(&h, uri.constData(), m_clientId.toUtf8().constData(), MQTTCLIENT_PERSISTENCE_NONE,
                             nullptr) != MQTTASYNC_SUCCESS) {
            QMetaObject::invokeMethod(this, [this, gen]() { onAttemptResult(gen, false); }, Qt::QueuedConnection);
            return;
        }
        MQTTAsync_setCallbacks(h, m_relay.get(), &MqttClientRelay::onLost, &MqttClientRelay::onMessage, nullptr);
        m_handle = h;
        m_handleKey = key;
        if (m_wantsPings)
            listenForPings(m_clientId.toStdString(), m_relay);
    }

    const QByteArray willTopic = m_willTopic.toUtf8();
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    MQTTAsync_connectOptions opts = MQTTAsync_connectOptions_initializer;
    opts.keepAliveInterval = m_keepAlive;
    opts.cleansession = m_cleanSession ? 1 : 0;
    opts.connectTimeout = kConnectTimeoutSec;
    opts.automaticReconnect = 0;
    opts.MQTTVersion = MQTTVERSION_3_1_1;
    if (!willTopic.isEmpty()) {
        will.topicName = willTopic.constData();
        will.message = nullptr;
        will.payload.data = m_willMessage.constData();
        will.payload.len = m_willMessage.size();
        will.qos = m_willQos;
        will.retained = m_willRetain ? 1 : 0;
        opts.will = &will;
    }
    auto *ctx = track(new AttemptContext(m_handle, m_relay, gen));
    opts.onSuccess = &MqttClientRelay::connectOk;
    opts.onFailure = &MqttClientRelay::connectFailed;
    opts.context = ctx;
    if (MQTTAsync_connect(m_handle, &opts) != MQTTASYNC_SUCCESS) {
        delete claim<AttemptContext>(ctx);
        QMetaObject::invokeMethod(this, [this, gen]() { onAttemptResult(gen, false); }, Qt::QueuedConnection);
    }
}

void MqttClient::onAttemptResult(quint64 generation, bool ok)
{
    if (generation != m_generation || m_state != Connecting)
        return;
    setState(ok ? Connected : Disconnected);
}

void MqttClient::onConnectionLost(quint64 generation)
{
    if (generation != m_generation || m_state != Connected)
        return;
    setState(Disconnected);
}

void MqttClient::disconnectFromHost()
{
    if (m_state == Disconnected)
        return;
    ++m_generation; // answers of the ended connection no longer count
    // A handle released or reused meanwhile waits for the disconnect.
    if (m_handle && MQTTAsync_isConnected(m_handle))
        beginDisconnect();
    setState(Disconnected);
}

qint32 MqttClient::publish(const QString &topic, const QByteArray &message, quint8 qos, bool retain)
{
    if (m_state != Connected || !m_handle)
        return -1;
    MQTTAsync_message msg = MQTTAsync_message_initializer;
    msg.payload = const_cast<char *>(message.constData());
    msg.payloadlen = message.size();
    msg.qos = qos > 2 ? 2 : qos;
    msg.retained = retain ? 1 : 0;
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    PublishContext *flight = nullptr;
    if (msg.qos > 0) {
        quint64 gen;
        {
            std::lock_guard<std::mutex> g(m_relay->lock);
            gen = m_relay->flightGeneration;
            ++m_relay->inFlight;
        }
        flight = track(new PublishContext(m_handle, m_relay, gen));
        opts.onSuccess = publishOk;
        opts.onFailure = publishFailed;
        opts.context = flight;
    }
    const QByteArray t = topic.toUtf8();
    if (MQTTAsync_sendMessage(m_handle, t.constData(), &msg, &opts) != MQTTASYNC_SUCCESS) {
        if (flight)
            publishFinished(flight);
        return -1;
    }
    return opts.token;
}

bool MqttClient::subscribe(const QString &topicFilter, quint8 qos)
{
    if (m_state != Connected || !m_handle)
        return false;
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    return MQTTAsync_subscribe(m_handle, topicFilter.toUtf8().constData(), qos > 2 ? 2 : qos, &opts) ==
           MQTTASYNC_SUCCESS;
}

void MqttClient::unsubscribe(const QString &topicFilter)
{
    if (m_state != Connected || !m_handle)
        return;
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    MQTTAsync_unsubscribe(m_handle, topicFilter.toUtf8().constData(), &opts);
}
