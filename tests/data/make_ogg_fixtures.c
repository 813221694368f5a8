/* Writes the small Ogg Vorbis files the sound-file tests read:
 *   sine-stereo.ogg  44100 Hz, 2 channels, 4410 frames: left 440 Hz at 0.5, right 660 Hz at 0.25
 *   sine-mono.ogg    22050 Hz, 1 channel,  2205 frames: 330 Hz at 0.5
 *   chained.ogg      a 1000-frame stereo stream (as sine-stereo) followed by a second logical
 *                    stream of 2000 mono frames
 * Kept out of the test binary (it is C, and the tests glob *.cpp). Build and run by hand:
 *   cc -O2 -o /tmp/make_ogg_fixtures tests/data/make_ogg_fixtures.c -lvorbisenc -lvorbis -logg -lm
 *   /tmp/make_ogg_fixtures tests/data
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorbis/vorbisenc.h>

static const double kPi = 3.14159265358979323846;

static void writePages(FILE* out, ogg_stream_state* stream, int flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        fwrite(page.header, 1, (size_t)page.header_len, out);
        fwrite(page.body, 1, (size_t)page.body_len, out);
    }
}

/* Appends one logical stream of sines (frequency and amplitude per channel) to `out`. */
static int encodeStream(FILE* out, int serial, long rate, int channels, long frames,
                        const double* frequencies, const double* amplitudes) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    ogg_packet header, headerComment, headerCode, packet;
    long written = 0;

    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0) {
        fprintf(stderr, "vorbis_encode_init_vbr failed\n");
        return 1;
    }
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "make_ogg_fixtures");
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, serial);

    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    writePages(out, &stream, 1);

    /* Feed the samples in chunks, then the end of the data; drain the encoder after each. */
    for (int finished = 0; !finished;) {
        if (written < frames) {
            const long chunk = frames - written < 1024 ? frames - written : 1024;
            float** buffer = vorbis_analysis_buffer(&dsp, (int)chunk);
            for (long i = 0; i < chunk; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = (float)(amplitudes[c] * sin(2.0 * kPi * frequencies[c] *
                                                               (double)(written + i) / (double)rate));
                }
            }
            vorbis_analysis_wrote(&dsp, (int)chunk);
            written += chunk;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
            finished = 1;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, NULL);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                writePages(out, &stream, 0);
            }
        }
    }
    writePages(out, &stream, 1);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return 0;
}

static FILE* openOutput(const char* dir, const char* name) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* out = fopen(path, "wb");
    if (out == NULL) {
        perror(path);
    }
    return out;
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    const double stereoFrequencies[2] = {440.0, 660.0};
    const double stereoAmplitudes[2] = {0.5, 0.25};
    const double monoFrequency[1] = {330.0};
    const double monoAmplitude[1] = {0.5};
    int failed = 0;

    FILE* out = openOutput(dir, "sine-stereo.ogg");
    if (out == NULL)
        return 1;
    failed |= encodeStream(out, 1, 44100, 2, 4410, stereoFrequencies, stereoAmplitudes);
    fclose(out);

    out = openOutput(dir, "sine-mono.ogg");
    if (out == NULL)
        return 1;
    failed |= encodeStream(out, 2, 22050, 1, 2205, monoFrequency, monoAmplitude);
    fclose(out);

    out = openOutput(dir, "chained.ogg");
    if (out == NULL)
        return 1;
    failed |= encodeStream(out, 3, 44100, 2, 1000, stereoFrequencies, stereoAmplitudes);
    failed |= encodeStream(out, 4, 44100, 1, 2000, monoFrequency, monoAmplitude);
    fclose(out);
    return failed;
}
