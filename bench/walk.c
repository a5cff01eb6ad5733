/* The benchmark's floor: a parallel walk that only reads. Each of THREADS
 * workers takes a directory from one shared stack, opens it (O_NOATIME,
 * never through a link), reads all its entries and pushes its
 * subdirectories; nothing is removed and nothing is written. What the
 * disk gives to any tool that must read every directory of the drive.
 *
 *   walk DIR [THREADS]        (default 16 threads)
 *
 * Exits 0 after the whole tree was read, 1 when a directory could not be.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

struct node {
    struct node *next;
    char path[];
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static struct node *stack;
static int busy;  /* workers reading a directory: they may push more */
static int failed;

static void push(const char *dir, const char *name)
{
    size_t a = strlen(dir), b = name ? strlen(name) : 0;
    struct node *n = malloc(sizeof *n + a + b + 2);
    if (!n) {
        perror("walk");
        exit(1);
    }
    memcpy(n->path, dir, a);
    if (name) {
        n->path[a] = '/';
        memcpy(n->path + a + 1, name, b + 1);
    } else {
        n->path[a] = '\0';
    }
    n->next = stack;
    stack = n;
}

static void read_dir(const char *path)
{
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME);
    if (fd < 0) {
        perror(path);
        __atomic_store_n(&failed, 1, __ATOMIC_RELAXED);
        return;
    }
    char buf[32768];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) {
                perror(path);
                __atomic_store_n(&failed, 1, __ATOMIC_RELAXED);
            }
            break;
        }
        pthread_mutex_lock(&lock);
        for (long pos = 0; pos < n;) {
            struct dirent64 *d = (struct dirent64 *)(buf + pos);
            pos += d->d_reclen;
            if (d->d_type == DT_DIR && strcmp(d->d_name, ".") && strcmp(d->d_name, ".."))
                push(path, d->d_name);
        }
        pthread_cond_broadcast(&more);
        pthread_mutex_unlock(&lock);
    }
    close(fd);
}

static void *worker(void *unused)
{
    (void)unused;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (!stack && busy > 0)
            pthread_cond_wait(&more, &lock);
        if (!stack)
            break;
        struct node *n = stack;
        stack = n->next;
        ++busy;
        pthread_mutex_unlock(&lock);
        read_dir(n->path);
        free(n);
        pthread_mutex_lock(&lock);
        if (--busy == 0 && !stack)
            pthread_cond_broadcast(&more);
    }
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: walk DIR [THREADS]\n");
        return 2;
    }
    int threads = argc == 3 ? atoi(argv[2]) : 16;
    if (threads < 1 || threads > 256) {
        fprintf(stderr, "walk: THREADS must be 1 to 256\n");
        return 2;
    }
    push(argv[1], NULL);
    pthread_t t[256];
    for (int i = 0; i < threads; ++i)
        pthread_create(&t[i], NULL, worker, NULL);
    for (int i = 0; i < threads; ++i)
        pthread_join(t[i], NULL);
    return failed;
}
