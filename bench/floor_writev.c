/* The zero-copy floor: floor_writev THREADS SHEET.bmp FRAME_WIDTH FRAME_HEIGHT OUT_DIR [CORNERS]
 *
 * Maps an uncompressed bottom-up sheet (read-only, shared) and writes each
 * whole frame of the plain grid from (0, 0), or each frame whose top-left
 * corner is a line "X Y" of the file CORNERS, as one open, one writev and
 * one close: the header from a small buffer, then the frame's rows as slices
 * of the sheet's rows in the mapping (and a row's padding from a zero
 * buffer). Nothing is copied and nothing else is done: the least work a cut
 * can do. With THREADS 2, two threads take every other frame. */
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

static uint32_t u32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

struct job {
    const uint8_t* sheet;
    uint32_t offset; /* header and palette, copied into each frame's header */
    int32_t height;
    size_t sheet_stride, frame_stride, row_bytes, bytes_per_pixel;
    int fw, fh;
    const int* corners; /* x, y pairs */
    int count;
    const char* folder;
    int first, step; /* this thread's frames: first, first + step, ... */
    int failed;
};

static const uint8_t zeros[4];

static void* cut(void* arg)
{
    struct job* j = arg;
    uint8_t* header = malloc(j->offset);
    struct iovec* iov = malloc(sizeof *iov * (1 + 2 * (size_t)j->fh));
    if (!header || !iov) {
        j->failed = 1;
        return NULL;
    }
    memcpy(header, j->sheet, j->offset);
    const size_t pixels = j->frame_stride * (size_t)j->fh;
    put32(&header[2], (uint32_t)(j->offset + pixels));
    put32(&header[18], (uint32_t)j->fw);
    put32(&header[22], (uint32_t)j->fh);
    put32(&header[34], (uint32_t)pixels);
    const size_t pad = j->frame_stride - j->row_bytes;
    char name[4096];
    for (int k = j->first; k < j->count; k += j->step) {
        const int left = j->corners[2 * k], top = j->corners[2 * k + 1];
        int n = 0;
        iov[n].iov_base = header;
        iov[n++].iov_len = j->offset;
        /* File rows run bottom-up in both: the frame's first is the sheet's
         * row under the frame's bottom edge, and the rest follow it upwards. */
        const size_t bottom = (size_t)(j->height - top - j->fh);
        for (int r = 0; r < j->fh; ++r) {
            iov[n].iov_base = (void*)(j->sheet + j->offset + (bottom + (size_t)r) * j->sheet_stride +
                                      (size_t)left * j->bytes_per_pixel);
            iov[n++].iov_len = j->row_bytes;
            if (pad) {
                iov[n].iov_base = (void*)zeros;
                iov[n++].iov_len = pad;
            }
        }
        snprintf(name, sizeof name, "%s/f_%05d.bmp", j->folder, k + 1);
        const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0) {
            j->failed = 1;
            break;
        }
        /* writev takes at most IOV_MAX buffers at a time. */
        for (int at = 0; at < n; at += IOV_MAX) {
            const int m = n - at < IOV_MAX ? n - at : IOV_MAX;
            ssize_t want = 0;
            for (int i = 0; i < m; ++i)
                want += (ssize_t)iov[at + i].iov_len;
            if (writev(out, iov + at, m) != want)
                j->failed = 1;
        }
        if (close(out) != 0 || j->failed) {
            j->failed = 1;
            break;
        }
    }
    free(iov);
    free(header);
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: floor_writev THREADS SHEET.bmp FRAME_WIDTH FRAME_HEIGHT OUT_DIR [CORNERS]\n");
        return 2;
    }
    const int threads = atoi(argv[1]);
    const int in = open(argv[2], O_RDONLY);
    if (in < 0 || threads < 1 || threads > 64)
        return 1;
    const off_t size = lseek(in, 0, SEEK_END);
    const uint8_t* sheet = mmap(NULL, (size_t)size, PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0);
    if (sheet == MAP_FAILED)
        return 1;
    close(in);

    struct job base = {0};
    base.sheet = sheet;
    base.offset = u32(&sheet[10]);
    const int32_t width = (int32_t)u32(&sheet[18]);
    base.height = (int32_t)u32(&sheet[22]);
    const int bpp = sheet[28] | sheet[29] << 8;
    base.fw = atoi(argv[3]);
    base.fh = atoi(argv[4]);
    base.bytes_per_pixel = (size_t)bpp / 8;
    base.sheet_stride = ((size_t)width * (size_t)bpp + 31) / 32 * 4;
    base.frame_stride = ((size_t)base.fw * (size_t)bpp + 31) / 32 * 4;
    base.row_bytes = (size_t)base.fw * base.bytes_per_pixel;
    base.folder = argv[5];

    int capacity = 1024, count = 0;
    int* corners = malloc(sizeof *corners * 2 * (size_t)capacity);
    if (!corners)
        return 1;
    FILE* list = argc == 7 ? fopen(argv[6], "r") : NULL;
    if (argc == 7 && !list)
        return 1;
    for (int top = 0, left = 0;;) {
        int x, y;
        if (list) {
            if (fscanf(list, "%d %d", &x, &y) != 2)
                break;
        } else {
            if (left + base.fw > width) {
                left = 0;
                top += base.fh;
            }
            if (top + base.fh > base.height)
                break;
            x = left;
            y = top;
            left += base.fw;
        }
        if (count == capacity) {
            capacity *= 2;
            int* grown = realloc(corners, sizeof *corners * 2 * (size_t)capacity);
            if (!grown)
                return 1;
            corners = grown;
        }
        corners[2 * count] = x;
        corners[2 * count + 1] = y;
        ++count;
    }
    if (list)
        fclose(list);
    base.corners = corners;
    base.count = count;
    base.step = threads;

    struct job jobs[64];
    pthread_t ids[64];
    for (int t = 0; t < threads; ++t) {
        jobs[t] = base;
        jobs[t].first = t;
        if (t > 0 && pthread_create(&ids[t], NULL, cut, &jobs[t]) != 0)
            return 1;
    }
    cut(&jobs[0]);
    int failed = jobs[0].failed;
    for (int t = 1; t < threads; ++t) {
        pthread_join(ids[t], NULL);
        failed |= jobs[t].failed;
    }
    free(corners);
    return failed;
}
