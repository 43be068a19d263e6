// The whole Quessaro life cycle in a real JVM, on each of the Player One stand-in's default cameras.
import static lifecycle.PluginChecks.check;
import static lifecycle.PluginChecks.failures;
import static lifecycle.PluginChecks.shiftBetween;

import qx.brennovar.tessaly.Quessaro;

public class QuessaroLifeCycle {
  private static boolean logged(Quessaro q, String text, Integer value) {
    for (Quessaro.LogLine line : q.logLines()) {
      if (line.text.equals(text) && (value == null ? !line.hasValue : line.hasValue && line.value == value)) {
        return true;
      }
    }
    return false;
  }

  private static void runCamera(Quessaro q, int index, String model, boolean colour) {
    String cam = model + ": ";
    q.clearLog();
    check(q.libInitCam(index) == 0, cam + "libInitCam");
    check(model.equals(q.libGetCameraModel()), cam + "model name");
    check("PlayerOne".equals(q.libGetCameraVendor()), cam + "vendor");
    check("?".equals(q.libGetCameraFirmwareVersion()) && "?".equals(q.libGetCameraUniqueID()), cam + "firmware, id");
    check("".equals(q.libGetErrorDesc()), cam + "error text");
    check(q.libIsColorCam() == colour, cam + "colour flag");
    check(q.libBayerPattern() == (colour ? 0 : -1), cam + "Bayer pattern");
    check(q.libGetBitDepth() == 12, cam + "bit depth");
    check(q.libIsUSB3() && q.libIsUSB3Camera(), cam + "USB3");
    check(q.libGetPixelSize() > 2.0f && q.libGetPixelSize() < 3.0f, cam + "pixel size");
    check(q.libGetTemp() != 0.0f, cam + "temperature " + q.libGetTemp());
    check(q.libGetElectronsPerADU() > 0.0f, cam + "electrons per ADU");
    check(q.libGetMaxBinning() == 4, cam + "max binning");
    int maxWidth = q.libGetMaxWidth();
    check(q.libSetBinning(2) == 0 && q.libGetMaxWidth() == maxWidth / 2, cam + "binning 2 halves the width");
    check(q.libSetBinning(1) == 0 && q.libGetMaxWidth() == maxWidth, cam + "binning 1");
    q.libShowDialog();

    // Properties with their ranges.
    check(q.libIsAvailable(0) && q.libGetMin(0) == 0 && q.libGetMax(0) == 600, cam + "gain range");
    check(q.libIsAvailable(1) && q.libGetMin(1) == 10, cam + "exposure range");
    check(q.libSetValue(0, 150, false) == 0 && q.libGetValue(0) == 150, cam + "gain round trip");
    check(q.libSetValue(1, 3000, false) == 0 && q.libGetValue(1) == 3000, cam + "exposure round trip");
    check(q.libIsAvailable(2) == colour, cam + "colour balance only on colour cameras");
    check(!q.libIsAvailable(12) && q.libGetMax(12) == 0 && q.libSetValue(12, 1, false) == 3, cam + "id 12 has no config");
    for (int id = 0; id <= 11; ++id) {
      if (q.libIsAvailable(id)) {
        check(q.libGetMin(id) <= q.libGetValue(id) && q.libGetValue(id) <= q.libGetMax(id), cam + "property " + id);
      }
    }

    // 8-bit frames of a clip.
    int width = 320;
    int height = 240;
    check(q.libSetClip(64, 48, width, height) == 0, cam + "libSetClip");
    check(q.libGetWidth() == width && q.libGetHeight() == height, cam + "clip size");
    check(q.libSetVideoMode(0) == 0, cam + "8-bit mode");
    check(q.libStartAcquisition() == 0, cam + "start 8-bit");
    check(logged(q, "Allocating image buffer", null) && logged(q, "buffer size: ", width * height)
        && logged(q, "starting acquisition", null), cam + "start lines");
    byte[] first = new byte[width * height];
    byte[] frame = new byte[width * height];
    check(q.libAcquireSingleFrame(0, first, 0, false) == 0, cam + "first frame");
    boolean allOk = true;
    boolean changed = false;
    for (int i = 0; i < 30; ++i) {
      byte[] previous = frame.clone();
      allOk &= q.libAcquireSingleFrame(0, frame, 0, i % 2 == 0) == 0;
      changed |= i > 0 && !java.util.Arrays.equals(previous, frame);
    }
    check(allOk, cam + "30 frames, both pin forms");
    check(changed, cam + "frames change from one to the next");
    if (!colour) {
      int[] shift = shiftBetween(first, frame, width, height, 8, 1);
      check(shift[0] >= 2 && shift[1] <= 0,
          cam + "the scene drifted right and up by " + shift[0] + ", " + shift[1] + " px");
    }
    check(q.libGetLostFrames() >= 0, cam + "lost frames " + q.libGetLostFrames());
    check(q.libAcquireSingleFrame(0, new byte[width * height + 1], 0, false) == 3
        && logged(q, "invalid payload size", null), cam + "a wrong length is refused");

    // A guide pulse, while capturing.
    long start = System.nanoTime();
    q.libPulseGuide(2, 200);
    check((System.nanoTime() - start) / 1_000_000 >= 195, cam + "the pulse lasts 200 ms");
    check(logged(q, "start guiding -> direction: ", 2), cam + "pulse line");
    check(!logged(q, "guiding start failed with: ", 0) && q.logLines().stream().noneMatch(l -> l.text.startsWith("guiding")),
        cam + "both switches worked");

    // 16-bit frames.
    check(q.libStopAcquisition() == 0 && logged(q, "stop capture", null), cam + "stop");
    check(q.libSetVideoMode(2) == 0, cam + "16-bit mode");
    check(q.libStartAcquisition() == 0 && logged(q, "buffer size: ", 2 * width * height), cam + "start 16-bit");
    byte[] wide = new byte[2 * width * height];
    allOk = true;
    for (int i = 0; i < 5; ++i) {
      allOk &= q.libAcquireSingleFrame(0, wide, 0, i % 2 == 1) == 0;
    }
    check(allOk, cam + "5 frames of 16 bits");
    int highest = 0;
    for (int i = 0; i < wide.length; i += 2) {
      highest = Math.max(highest, (wide[i] & 0xFF) | (wide[i + 1] & 0xFF) << 8);
    }
    check(highest > 255, cam + "16-bit samples use more than 8 bits (" + highest + ")");

    check(q.libStopAcquisition() == 0, cam + "stop 16-bit");
    check(q.libSetVideoMode(0) == 0, cam + "back to 8-bit");
    check(q.libCloseCam() == 0, cam + "libCloseCam");
  }

  public static void main(String[] args) {
    System.loadLibrary("Quessaro");
    Quessaro q = new Quessaro();
    check(q.libCheckLink() == 0, "a camera is reachable");
    check(q.libNumberCams() == 2, "two default cameras");
    check("Halley-M!!Encke-C!!".equals(q.libCamNames()), "camera list " + q.libCamNames());
    runCamera(q, 0, "Halley-M", false);
    runCamera(q, 1, "Encke-C", true);
    // A second object of the class shares the one camera state, and receives its own lines.
    Quessaro other = new Quessaro();
    check(other.libInitCam(0) == 0 && "Halley-M".equals(q.libGetCameraModel()), "state is process-wide");
    check(other.libSetClip(0, 0, 99999, 10) == 3 && logged(other, "could not set clip", null)
        && !logged(q, "could not set clip", null), "lines go to the calling object");
    check(other.libCloseCam() == 0, "close again");
    if (failures().isEmpty()) {
      System.out.println("Quessaro life cycle: all checks passed");
      System.exit(0);
    }
    System.out.println("Quessaro life cycle: " + failures().size() + " checks failed: " + failures());
    System.exit(1);
  }
}
