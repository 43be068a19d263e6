// What the JVM life-cycle tests of both pylon plug-ins share beyond every plug-in's checks: log search, frame runs.
package pylonlifecycle;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.function.IntSupplier;
import lifecycle.PluginChecks;
import qx.brennovar.tessaly.LogRecordingCamera;

public final class PylonChecks {
  /** One libAcquireSingleFrame call into frame, pinned as the host asks. */
  public interface FrameRequest {
    int acquire(byte[] frame, boolean useArrayElements);
  }

  private PylonChecks() {}

  public static void check(boolean condition, String what) {
    PluginChecks.check(condition, what);
  }

  /** Whether the camera was sent text with value through logFromNative(String, int). */
  public static boolean logged(LogRecordingCamera cam, String text, int value) {
    for (LogRecordingCamera.LogLine line : cam.logLines()) {
      if (line.text.equals(text) && line.hasValue && line.value == value) {
        return true;
      }
    }
    return false;
  }

  public static int nonZero(byte[] frame) {
    return PluginChecks.nonZero(frame);
  }

  /** Largest 16-bit little-endian sample of a frame. */
  public static int maxSample16(byte[] frame) {
    int max = 0;
    for (int i = 0; i + 1 < frame.length; i += 2) {
      max = Math.max(max, (frame[i] & 0xFF) | ((frame[i + 1] & 0xFF) << 8));
    }
    return max;
  }

  /** A run of frames: each one arrives, none is lost, and the picture changes as the scene drifts. */
  public static void frames(FrameRequest request, IntSupplier lostFrames, int bytes, int count, String what) {
    byte[] frame = new byte[bytes];
    byte[] first = null;
    int lost = lostFrames.getAsInt();
    boolean changed = false;
    for (int i = 0; i < count; i++) {
      check(request.acquire(frame, i % 2 == 0) == 0, what + ": frame " + i);
      if (first == null) {
        first = frame.clone();
        check(nonZero(first) > bytes / 2, what + ": the first frame shows the scene");
      } else if (!Arrays.equals(first, frame)) {
        changed = true;
      }
    }
    check(changed, what + ": the frames change as the scene drifts");
    check(lostFrames.getAsInt() == lost, what + ": no frame lost");
  }

  /**
   * The paths of the files this process has mapped whose names start with prefix, such as
   * "libPylonBase_v6_": the libraries the dynamic loader really took. Linux only; a process whose
   * mappings cannot be read fails the check that asks.
   */
  public static TreeSet<String> mappedFiles(String prefix) {
    TreeSet<String> found = new TreeSet<>();
    List<String> lines;
    try {
      lines = Files.readAllLines(Paths.get("/proc/self/maps"));
    } catch (IOException e) {
      check(false, "the process's mappings can be read: " + e);
      return found;
    }
    for (String line : lines) {
      int slash = line.indexOf('/');
      if (slash < 0) {
        continue;
      }
      String path = line.substring(slash);
      if (Paths.get(path).getFileName().toString().startsWith(prefix)) {
        found.add(path);
      }
    }
    return found;
  }

  /** The folder of the one mapped file whose name starts with prefix, or "" when not just one is. */
  public static String mappedFolder(String prefix) {
    TreeSet<String> files = mappedFiles(prefix);
    return files.size() == 1 ? String.valueOf(Paths.get(files.first()).getParent()) : "";
  }

  /** Prints the tally under name and ends the JVM: exit code 0 only when every check passed. */
  public static void finish(String name) {
    System.out.println(name + ": " + PluginChecks.passed() + " checks passed, " + PluginChecks.failures().size()
                       + " failed");
    System.exit(PluginChecks.failures().isEmpty() ? 0 : 1);
  }
}
