/* The benchmark's floor: the fastest walk we know that reads every
 * directory of a drive and looks at every file a sweep removes, and
 * does nothing else. Nothing is removed and nothing is written.
 *
 *   walk DIR [THREADS]        (at most THREADS threads: default 64, the most)
 *
 * One thread starts at once; every 100 microseconds, while every thread
 * is busy and directories wait to be read, one more starts for each of
 * them, up to THREADS: on a cold drive they are soon all waiting for the
 * disk at once, and a small drive in memory is read before many start.
 * Each thread keeps its own stack of directories still to read and takes
 * the newest of its own (depth first, so few directories stay open), or,
 * when it has none, steals the oldest of another thread's (near the top
 * of the tree, where most work lies below). A directory is opened
 * relative to its parent's handle (openat, O_NOATIME, never through a
 * link), read with getdents64 into a large buffer, and every entry whose
 * name ends in .bak, .cps, .tmp, .$$$ or .old (ASCII case) and is a
 * regular file or a link gets one fstatat, the look a sweep makes before
 * it removes a file (on a cold drive: the read of its inode). A parent's
 * handle is closed once the last of its subdirectories has been opened.
 *
 * Prints "directories D entries E matches M" and exits 0 when the whole
 * tree was read, 1 when something could not be opened, read or looked at.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { max_threads = 64, listing_bytes = 64 * 1024 };

/* An open directory, shared by the subdirectories still to be opened
 * below it. */
struct dir {
    int fd;
    atomic_int refs;
};

struct node {
    struct dir *parent;  /* NULL: name is a path from the working directory */
    char name[];
};

/* One thread's stack: the owner pushes and pops at the top, thieves take
 * from the bottom. */
struct deque {
    pthread_mutex_t lock;
    struct node **items;
    size_t bottom, top, cap;  /* live items are [bottom, top) */
    char pad[64];
};

static struct deque queues[max_threads];
static pthread_t threads[max_threads];
static int nthreads;         /* the most that may run */
static atomic_int started;   /* threads started so far */
static atomic_long queued;   /* nodes in some deque */
static atomic_long pending;  /* nodes pushed and not yet finished */
static atomic_int idle;      /* threads asleep, waiting for work */
static atomic_int failed;
static atomic_int done;
static atomic_long n_dirs, n_entries, n_matches;
static pthread_mutex_t sleep_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wake = PTHREAD_COND_INITIALIZER;

static void *checked(void *p)
{
    if (!p) {
        perror("walk");
        exit(1);
    }
    return p;
}

static void fail(const char *what, const char *name)
{
    fprintf(stderr, "walk: %s %s: %s\n", what, name, strerror(errno));
    atomic_store(&failed, 1);
}

static void release(struct dir *d)
{
    if (d && atomic_fetch_sub(&d->refs, 1) == 1) {
        close(d->fd);
        free(d);
    }
}

static void *worker(void *arg);

static void start_thread(void)
{
    int i = atomic_load(&started);
    if (pthread_create(&threads[i], NULL, worker, (void *)(long)i) != 0) {
        fprintf(stderr, "walk: cannot start thread %d\n", i);
        exit(1);
    }
    atomic_store(&started, i + 1);
}

static void push_all(int self, struct node **nodes, size_t n)
{
    if (n == 0)
        return;
    struct deque *q = &queues[self];
    atomic_fetch_add(&pending, (long)n);
    pthread_mutex_lock(&q->lock);
    if (q->bottom > 0 && q->top + n > q->cap) {
        memmove(q->items, q->items + q->bottom, (q->top - q->bottom) * sizeof *q->items);
        q->top -= q->bottom;
        q->bottom = 0;
    }
    if (q->top + n > q->cap) {
        q->cap = (q->top + n) * 2;
        q->items = checked(realloc(q->items, q->cap * sizeof *q->items));
    }
    memcpy(q->items + q->top, nodes, n * sizeof *nodes);
    q->top += n;
    pthread_mutex_unlock(&q->lock);
    atomic_fetch_add(&queued, (long)n);
    if (atomic_load(&idle) > 0) {
        pthread_mutex_lock(&sleep_lock);
        pthread_cond_broadcast(&wake);
        pthread_mutex_unlock(&sleep_lock);
    }
}

static struct node *take(int self)
{
    struct deque *q = &queues[self];
    struct node *n = NULL;
    pthread_mutex_lock(&q->lock);
    if (q->top > q->bottom)
        n = q->items[--q->top];
    pthread_mutex_unlock(&q->lock);
    int running = atomic_load(&started);
    for (int i = 1; !n && i < running; ++i) {
        q = &queues[(self + i) % running];
        pthread_mutex_lock(&q->lock);
        if (q->top > q->bottom)
            n = q->items[q->bottom++];
        pthread_mutex_unlock(&q->lock);
    }
    if (n)
        atomic_fetch_sub(&queued, 1);
    return n;
}

static int is_match(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot || strlen(dot) != 4)
        return 0;
    char e[4];
    for (int i = 0; i < 3; ++i) {
        char c = dot[1 + i];
        e[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    e[3] = '\0';
    return !strcmp(e, "bak") || !strcmp(e, "cps") || !strcmp(e, "tmp") ||
           !strcmp(e, "$$$") || !strcmp(e, "old");
}

static struct node *new_node(struct dir *parent, const char *name)
{
    size_t len = strlen(name);
    struct node *n = checked(malloc(sizeof *n + len + 1));
    n->parent = parent;
    memcpy(n->name, name, len + 1);
    return n;
}

static void read_dir(int self, struct node *n, char *buf)
{
    int base = n->parent ? n->parent->fd : AT_FDCWD;
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(base, n->name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)  /* O_NOATIME on a directory not ours */
        fd = openat(base, n->name, flags);
    release(n->parent);
    if (fd < 0) {
        fail("cannot open", n->name);
        return;
    }
    atomic_fetch_add(&n_dirs, 1);
    struct dir *d = checked(malloc(sizeof *d));
    d->fd = fd;
    atomic_init(&d->refs, 1);  /* ours, until the listing is read */
    struct node *found[512];
    size_t nfound = 0;
    long entries = 0, matches = 0;
    for (;;) {
        long got = syscall(SYS_getdents64, fd, buf, listing_bytes);
        if (got <= 0) {
            if (got < 0)
                fail("cannot read", n->name);
            break;
        }
        for (long pos = 0; pos < got;) {
            struct dirent64 *e = (struct dirent64 *)(buf + pos);
            pos += e->d_reclen;
            const char *name = e->d_name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))
                continue;
            ++entries;
            unsigned char type = e->d_type;
            struct stat st;
            if (type == DT_UNKNOWN) {
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    fail("cannot look at", name);
                    continue;
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG
                       : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                atomic_fetch_add(&d->refs, 1);
                found[nfound++] = new_node(d, name);
                if (nfound == sizeof found / sizeof *found) {
                    push_all(self, found, nfound);
                    nfound = 0;
                }
            } else if ((type == DT_REG || type == DT_LNK) && is_match(name)) {
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    fail("cannot look at", name);
                ++matches;
            }
        }
    }
    push_all(self, found, nfound);
    atomic_fetch_add(&n_entries, entries);
    atomic_fetch_add(&n_matches, matches);
    release(d);
}

static void *worker(void *arg)
{
    int self = (int)(long)arg;
    char *buf = checked(malloc(listing_bytes));
    while (!atomic_load(&done)) {
        struct node *n = take(self);
        if (n) {
            read_dir(self, n, buf);
            free(n);
            if (atomic_fetch_sub(&pending, 1) == 1) {
                pthread_mutex_lock(&sleep_lock);
                atomic_store(&done, 1);
                pthread_cond_broadcast(&wake);
                pthread_mutex_unlock(&sleep_lock);
            }
            continue;
        }
        pthread_mutex_lock(&sleep_lock);
        atomic_fetch_add(&idle, 1);
        while (atomic_load(&queued) == 0 && !atomic_load(&done))
            pthread_cond_wait(&wake, &sleep_lock);
        atomic_fetch_sub(&idle, 1);
        pthread_mutex_unlock(&sleep_lock);
    }
    free(buf);
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: walk DIR [THREADS]\n");
        return 2;
    }
    nthreads = argc == 3 ? atoi(argv[2]) : max_threads;
    if (nthreads < 1 || nthreads > max_threads) {
        fprintf(stderr, "walk: THREADS must be 1 to %d\n", max_threads);
        return 2;
    }
    /* Directories wait open for their subdirectories to be taken. */
    struct rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    for (int i = 0; i < nthreads; ++i)
        pthread_mutex_init(&queues[i].lock, NULL);
    struct node *root = new_node(NULL, argv[1]);
    push_all(0, &root, 1);
    start_thread();
    /* Every 100 microseconds: while every thread is busy and directories
     * wait, one more thread for each, up to the most. */
    pthread_mutex_lock(&sleep_lock);
    while (!atomic_load(&done)) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 100 * 1000;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_nsec -= 1000000000L;
            ++until.tv_sec;
        }
        pthread_cond_timedwait(&wake, &sleep_lock, &until);
        if (atomic_load(&done) || atomic_load(&idle) > 0)
            continue;
        for (long waiting = atomic_load(&queued); waiting > 0 && atomic_load(&started) < nthreads;
             --waiting)
            start_thread();
    }
    pthread_mutex_unlock(&sleep_lock);
    for (int i = 0; i < atomic_load(&started); ++i)
        pthread_join(threads[i], NULL);
    printf("directories %ld entries %ld matches %ld\n", atomic_load(&n_dirs),
           atomic_load(&n_entries), atomic_load(&n_matches));
    return atomic_load(&failed);
}
