// Lock contracts the compiler checks: clang's thread-safety attributes under short names. Other
// compilers see nothing; `make thread-safety` builds the tree with clang and -Wthread-safety.
#pragma once

#if defined(__clang__)
#define BGK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define BGK_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (a capability the analysis tracks).
#define CAPABILITY(name) BGK_THREAD_ANNOTATION(capability(name))
// An object that holds a lock for its own lifetime.
#define SCOPED_CAPABILITY BGK_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only while the named lock is held.
#define GUARDED_BY(lock) BGK_THREAD_ANNOTATION(guarded_by(lock))
// A pointer whose target is read or written only while the named lock is held.
#define PT_GUARDED_BY(lock) BGK_THREAD_ANNOTATION(pt_guarded_by(lock))
// A function the caller enters holding the lock, and leaves holding it.
#define REQUIRES(...) BGK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function the caller must not enter holding the lock (it takes the lock itself).
#define EXCLUDES(...) BGK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes the lock and returns holding it.
#define ACQUIRE(...) BGK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// A function that gives the lock up.
#define RELEASE(...) BGK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that tries to take the lock and says by its result whether it did.
#define TRY_ACQUIRE(...) BGK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function whose locking the analysis cannot follow; say why beside each use.
#define NO_THREAD_SAFETY_ANALYSIS BGK_THREAD_ANNOTATION(no_thread_safety_analysis)
