// Not compiled: the forms of a handler that takes an abandoned wait and goes on, five in all,
// beside the forms that let it pass.

QCoro::Task<> probe()
{
    // Found: takes everything and goes on.
    try {
        co_await work();
    } catch (...) {
        log("failed");
    }
    // Found: lets it pass, but only after code of its own ran.
    try {
        co_await work();
    } catch (...) {
        log("failed");
        rethrowIfAbandoned();
    }
    // Found: a handler of the wait's end that keeps it.
    try {
        co_await work();
    } catch (const WaitAbandoned&) {
        co_return;
    }
    // Found: follows a handler of another type.
    try {
        co_await work();
    } catch (const std::exception& e) {
        log(e.what());
    } catch (...) {
        retry();
    }

    // Not found: lets it pass first, plain or qualified.
    try {
        co_await work();
    } catch (...) {
        rethrowIfAbandoned();
        log("failed");
    }
    try {
        co_await work();
    } catch (...) {
        tavrel::rethrowIfAbandoned();
    }
    // Not found: a handler of the wait's end that raises it on, then the rest.
    try {
        co_await work();
    } catch (const tavrel::WaitAbandoned&) {
        throw;
    } catch (...) {
        log("failed");
    }
    // Not found: a clean-up that raises whatever it took on.
    try {
        co_await work();
    } catch (...) {
        rollback();
        throw;
    }
    // Found: raises on only after a choice of its own.
    try {
        co_await work();
    } catch (...) {
        if (fatal()) throw;
        retry();
    }
}
