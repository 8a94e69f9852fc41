// Preloaded into a drawn run by held_lock_check.sh. Mesa's llvmpipe threads call
// pthread_cond_broadcast while they hold a finished batch's mutex; here they linger there 2 ms,
// so a batch that is freed without anyone having waited for it is freed while its mutex is still
// held, and the thread's unlock would then write into freed memory. Destroying a mutex that
// another thread holds aborts the run at once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int OnRasteriserThread(void) {
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return strncmp(name, "llvmpipe-", 9) == 0;
}

int pthread_cond_broadcast(pthread_cond_t* cond) {
    typedef int (*Broadcast)(pthread_cond_t*);
    static Broadcast real = NULL;
    if (real == NULL) {
        *(void**)&real = dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    }
    if (OnRasteriserThread()) {
        const struct timespec linger = {0, 2000000};
        nanosleep(&linger, NULL);
    }
    return real(cond);
}

int pthread_mutex_destroy(pthread_mutex_t* mutex) {
    typedef int (*Destroy)(pthread_mutex_t*);
    static Destroy real = NULL;
    if (real == NULL) {
        *(void**)&real = dlsym(RTLD_NEXT, "pthread_mutex_destroy");
    }
    // glibc's own fields: the lock word, and the holder (0 while it is unlocking).
    if (mutex->__data.__lock != 0 && mutex->__data.__owner != gettid()) {
        fprintf(stderr, "held lock: thread %d destroyed a mutex that thread %d holds\n", gettid(),
                mutex->__data.__owner);
        abort();
    }
    return real(mutex);
}
