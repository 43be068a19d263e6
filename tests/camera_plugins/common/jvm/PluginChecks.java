// What the plug-ins' JVM life-cycle tests share: the check tally and the frame measures they judge frames by.
package lifecycle;

import java.util.ArrayList;
import java.util.List;

public final class PluginChecks {
  private static int passed;
  private static final List<String> failures = new ArrayList<>();

  private PluginChecks() {}

  /** Records one check and prints it, "ok   what" or "FAIL what". */
  public static void check(boolean ok, String what) {
    System.out.println((ok ? "ok   " : "FAIL ") + what);
    if (ok) {
      passed++;
    } else {
      failures.add(what);
    }
  }

  public static int passed() {
    return passed;
  }

  /** The checks that failed so far, in order. */
  public static List<String> failures() {
    return failures;
  }

  public static int nonZero(byte[] frame) {
    int n = 0;
    for (byte b : frame) {
      if (b != 0) {
        n++;
      }
    }
    return n;
  }

  /**
   * The shift (dx, dy) within +-range pixels that best maps 8-bit frame a onto frame b, by least
   * squares over every step-th pixel and row, 8 pixels in from the edges.
   */
  public static int[] shiftBetween(byte[] a, byte[] b, int width, int height, int range, int step) {
    int[] best = {0, 0};
    double bestScore = Double.MAX_VALUE;
    for (int dy = -range; dy <= range; ++dy) {
      for (int dx = -range; dx <= range; ++dx) {
        double sum = 0;
        for (int y = 8; y < height - 8; y += step) {
          for (int x = 8; x < width - 8; x += step) {
            int d = (a[y * width + x] & 0xFF) - (b[(y + dy) * width + x + dx] & 0xFF);
            sum += d * d;
          }
        }
        if (sum < bestScore) {
          bestScore = sum;
          best = new int[] {dx, dy};
        }
      }
    }
    return best;
  }
}
