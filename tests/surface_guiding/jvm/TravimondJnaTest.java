// Drives Travimond's six exports through JNA, as the host's native-call bridge does, on generated shifted frames.
import com.sun.jna.Library;
import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.IntByReference;

public final class TravimondJnaTest {
  /** The exports with frames passed as Java byte arrays (JNA copies them in for the call). */
  public interface Travimond extends Library {
    int surface_guiding_start_manual_afb(
        byte[] frame, int width, int height, int is8bit, int isColour, int x, int y, int w, int h);

    int surface_guiding_start_auto_afb(byte[] frame, int width, int height, int is8bit, int isColour);

    int surface_guiding_get_afb_details(IntByReference x, IntByReference y, IntByReference w, IntByReference h);

    void surface_guiding_afb_data_update_request();

    int surface_guiding_get_offset(byte[] frame, IntByReference dx, IntByReference dy);

    int surface_guiding_stop();
  }

  /** The same library with frames in native memory, as a bridge that keeps its own buffers does. */
  public interface TravimondDirect extends Library {
    int surface_guiding_start_manual_afb(
        Pointer frame, int width, int height, int is8bit, int isColour, int x, int y, int w, int h);

    int surface_guiding_get_offset(Pointer frame, IntByReference dx, IntByReference dy);
  }

  private static int passed = 0;
  private static int failed = 0;

  private static void check(boolean ok, String what) {
    if (ok) {
      ++passed;
    } else {
      ++failed;
      System.out.println("FAILED: " + what);
    }
  }

  private static void checkEquals(long expected, long actual, String what) {
    check(expected == actual, what + ": expected " + expected + ", got " + actual);
  }

  // ---- A textured surface, shifted by whole pixels ----

  private static double lattice(long seed, long i, long j, int octave) {
    long h = seed ^ (i * 0x9E3779B97F4A7C15L) ^ (j * 0xC2B2AE3D27D4EB4FL) ^ ((long) octave << 56);
    h ^= h >>> 31;
    h *= 0x7FB5D329728EA185L;
    h ^= h >>> 27;
    h *= 0x81DADEF4BC2DD44DL;
    h ^= h >>> 33;
    return (h >>> 11) * (1.0 / 9007199254740992.0);
  }

  private static final int[] SCALES = {61, 29, 13, 7, 3};
  private static final double[] WEIGHTS = {0.30, 0.25, 0.20, 0.15, 0.10};

  private static double surface(long seed, long u, long v) {
    double sum = 0;
    for (int o = 0; o < SCALES.length; ++o) {
      int s = SCALES[o];
      long i = Math.floorDiv(u, s);
      long j = Math.floorDiv(v, s);
      double fx = (double) (u - i * s) / s;
      double fy = (double) (v - j * s) / s;
      double a = lattice(seed, i, j, o);
      double b = lattice(seed, i + 1, j, o);
      double c = lattice(seed, i, j + 1, o);
      double d = lattice(seed, i + 1, j + 1, o);
      double top = a + (b - a) * fx;
      double bottom = c + (d - c) * fx;
      sum += WEIGHTS[o] * (top + (bottom - top) * fy);
    }
    return sum;
  }

  /**
   * A frame in the host's layout: rows back to back, one sample (mono) or three (blue, green, red)
   * per pixel, 16-bit samples little-endian. Pixel (x, y) shows surface point (x - sx, y - sy).
   */
  private static byte[] frame(long seed, int width, int height, boolean is8bit, boolean colour, int bits, int sx,
      int sy, double gain, long noiseSeed) {
    int channels = colour ? 3 : 1;
    int bytesPerSample = is8bit ? 1 : 2;
    byte[] out = new byte[width * height * channels * bytesPerSample];
    double full = is8bit ? 255.0 : (double) ((1 << bits) - 1);
    double[] channelGain = {0.85, 1.0, 0.92};
    java.util.Random noise = new java.util.Random(noiseSeed);
    int index = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        double base = 0.1 + 0.8 * surface(seed, x - sx, y - sy);
        for (int ch = 0; ch < channels; ++ch) {
          double level = base * (colour ? channelGain[ch] : 1.0);
          level = (level - 0.5) * gain + 0.5 + (noise.nextDouble() - 0.5) * 0.02;
          level = Math.max(0.0, Math.min(1.0, level));
          int value = (int) (level * full + 0.5);
          if (is8bit) {
            out[index++] = (byte) value;
          } else {
            out[index++] = (byte) (value & 0xFF);
            out[index++] = (byte) (value >>> 8);
          }
        }
      }
    }
    return out;
  }

  private static Memory inNativeMemory(byte[] bytes) {
    Memory m = new Memory(bytes.length);
    m.write(0, bytes, 0, bytes.length);
    return m;
  }

  // ---- The host's calling order ----

  private static void lifecycleWithoutState(Travimond lib) {
    IntByReference x = new IntByReference(77);
    IntByReference y = new IntByReference(77);
    IntByReference w = new IntByReference(77);
    IntByReference h = new IntByReference(77);
    checkEquals(0, lib.surface_guiding_stop(), "stop with no guide state");
    lib.surface_guiding_afb_data_update_request();
    checkEquals(-1001, lib.surface_guiding_get_afb_details(x, y, w, h), "details with no guide state");
    check(x.getValue() == 77 && y.getValue() == 77 && w.getValue() == 77 && h.getValue() == 77,
        "details with no guide state leave the outputs untouched");
    IntByReference dx = new IntByReference(5);
    IntByReference dy = new IntByReference(5);
    checkEquals(-1001, lib.surface_guiding_get_offset(null, dx, dy), "offset with no guide state");
    check(dx.getValue() == 0 && dy.getValue() == 0, "offset with no guide state writes 0, 0");
  }

  private static void manualGuiding(Travimond lib, String name, boolean is8bit, boolean colour, int bits) {
    final long seed = 1234 + bits + (colour ? 7 : 0);
    final int width = 640;
    final int height = 480;
    byte[] start = frame(seed, width, height, is8bit, colour, bits, 0, 0, 1.0, 1);
    checkEquals(0,
        lib.surface_guiding_start_manual_afb(start, width, height, is8bit ? 1 : 0, colour ? 1 : 0, 280, 200, 96, 80),
        name + ": manual start");
    IntByReference x = new IntByReference();
    IntByReference y = new IntByReference();
    IntByReference w = new IntByReference();
    IntByReference h = new IntByReference();
    checkEquals(0, lib.surface_guiding_get_afb_details(x, y, w, h), name + ": details after a manual start");

    int[][] shifts = {{0, 0}, {3, -2}, {-7, 5}, {12, 9}, {-15, -11}, {1, 1}};
    for (int i = 0; i < shifts.length; ++i) {
      if (i == 3) lib.surface_guiding_afb_data_update_request();
      int sx = shifts[i][0];
      int sy = shifts[i][1];
      double gain = 0.85 + 0.05 * i;
      byte[] f = frame(seed, width, height, is8bit, colour, bits, sx, sy, gain, 100 + i);
      IntByReference dx = new IntByReference(99);
      IntByReference dy = new IntByReference(99);
      int result = lib.surface_guiding_get_offset(f, dx, dy);
      String what = name + ": frame shifted by (" + sx + ", " + sy + ")";
      checkEquals(0, result, what + " is matched");
      checkEquals(sx, dx.getValue(), what + ", dx");
      checkEquals(sy, dy.getValue(), what + ", dy");
    }
    IntByReference dx = new IntByReference(99);
    IntByReference dy = new IntByReference(99);
    checkEquals(-1, lib.surface_guiding_get_offset(null, dx, dy), name + ": offset with no frame");
    check(dx.getValue() == 0 && dy.getValue() == 0, name + ": offset with no frame writes 0, 0");
    checkEquals(0, lib.surface_guiding_stop(), name + ": stop");
  }

  private static void nativeMemoryFrames(TravimondDirect lib, Travimond plain) {
    final int width = 400;
    final int height = 300;
    Memory start = inNativeMemory(frame(99, width, height, false, true, 16, 0, 0, 1.0, 1));
    checkEquals(0, lib.surface_guiding_start_manual_afb(start, width, height, 0, 1, 150, 100, 64, 64),
        "native memory: manual start on a 16-bit BGR frame");
    Memory moved = inNativeMemory(frame(99, width, height, false, true, 16, -6, 4, 1.1, 2));
    IntByReference dx = new IntByReference();
    IntByReference dy = new IntByReference();
    checkEquals(0, lib.surface_guiding_get_offset(moved, dx, dy), "native memory: shifted frame matched");
    checkEquals(-6, dx.getValue(), "native memory: dx");
    checkEquals(4, dy.getValue(), "native memory: dy");
    plain.surface_guiding_stop();
  }

  private static void automaticGuiding(Travimond lib) {
    final int width = 320;
    final int height = 288;
    byte[] start = frame(4321, width, height, true, false, 8, 0, 0, 1.0, 1);
    checkEquals(0, lib.surface_guiding_start_auto_afb(start, width, height, 1, 0), "automatic start");
    IntByReference x = new IntByReference();
    IntByReference y = new IntByReference();
    IntByReference w = new IntByReference();
    IntByReference h = new IntByReference();
    checkEquals(0, lib.surface_guiding_get_afb_details(x, y, w, h), "details after an automatic start");
    checkEquals(64, w.getValue(), "automatic box width (16 x 320 / 80)");
    checkEquals(64, h.getValue(), "automatic box height (16 x 288 / 80 raised to 64)");
    check(x.getValue() >= 0 && x.getValue() + w.getValue() < width && y.getValue() >= 0
            && y.getValue() + h.getValue() < height,
        "automatic box inside the frame: " + x.getValue() + ", " + y.getValue());
    byte[] moved = frame(4321, width, height, true, false, 8, 5, -4, 0.9, 3);
    IntByReference dx = new IntByReference();
    IntByReference dy = new IntByReference();
    checkEquals(0, lib.surface_guiding_get_offset(moved, dx, dy), "automatic box: shifted frame matched");
    checkEquals(5, dx.getValue(), "automatic box: dx");
    checkEquals(-4, dy.getValue(), "automatic box: dy");

    // A manual start afterwards: the details still give the automatic box.
    int autoX = x.getValue();
    checkEquals(0, lib.surface_guiding_start_manual_afb(start, width, height, 1, 0, 10, 10, 64, 64),
        "manual start after an automatic one");
    checkEquals(0, lib.surface_guiding_get_afb_details(x, y, w, h), "details after the manual start");
    checkEquals(autoX, x.getValue(), "details still report the automatic box");

    // Refused starts.
    byte[] thin = frame(1, 255, 1024, true, false, 8, 0, 0, 1.0, 1);
    checkEquals(-3, lib.surface_guiding_start_auto_afb(thin, 255, 1024, 1, 0), "automatic start on 255 x 1024");
    checkEquals(-1001, lib.surface_guiding_get_offset(thin, dx, dy), "offset after a refused automatic start");
    byte[] narrow = frame(1, 199, 480, true, false, 8, 0, 0, 1.0, 1);
    checkEquals(-3, lib.surface_guiding_start_manual_afb(narrow, 199, 480, 1, 0, 10, 10, 64, 64),
        "manual start on 199 x 480");
    checkEquals(-5, lib.surface_guiding_get_offset(narrow, dx, dy), "offset after a refused manual start");
    check(dx.getValue() == 0 && dy.getValue() == 0, "offset after a refused manual start writes 0, 0");
    byte[] flat = new byte[256 * 256];
    java.util.Arrays.fill(flat, (byte) 90);
    checkEquals(-4, lib.surface_guiding_start_auto_afb(flat, 256, 256, 1, 0), "automatic start on a flat frame");
    checkEquals(-1001, lib.surface_guiding_get_afb_details(x, y, w, h), "details after a refused automatic start");
    checkEquals(0, lib.surface_guiding_stop(), "final stop");
  }

  public static void main(String[] args) {
    Travimond lib = Native.load("Travimond_x64", Travimond.class);
    TravimondDirect direct = Native.load("Travimond_x64", TravimondDirect.class);
    lifecycleWithoutState(lib);
    manualGuiding(lib, "8-bit mono", true, false, 8);
    manualGuiding(lib, "8-bit BGR", true, true, 8);
    manualGuiding(lib, "16-bit mono", false, false, 16);
    manualGuiding(lib, "16-bit BGR", false, true, 16);
    nativeMemoryFrames(direct, lib);
    automaticGuiding(lib);
    System.out.println(passed + " passed, " + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }
}
