// A small host that shows the whole guiding loop: a simulated Player One camera through the
// Quessaro plug-in, its frames guided by Travimond, the corrections sent back as guide pulses.
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.ptr.DoubleByReference;
import com.sun.jna.ptr.IntByReference;
import java.util.Locale;
import qx.brennovar.tessaly.Quessaro;

public final class GuidingDemo {
  // The guiding library, called the way a host's native-call bridge calls it.
  public interface Travimond extends Library {
    int surface_guiding_start_manual_afb(byte[] frame, int width, int height, int is8bit, int isColour,
                                         int x, int y, int w, int h);

    int surface_guiding_start_auto_afb(byte[] frame, int width, int height, int is8bit, int isColour);

    int surface_guiding_get_afb_details(IntByReference x, IntByReference y, IntByReference w, IntByReference h);

    void surface_guiding_afb_data_update_request();

    int surface_guiding_get_offset(byte[] frame, IntByReference dx, IntByReference dy);

    int surface_guiding_stop();
  }

  // The simulated camera's controls: where the scene really is, and how it drifts.
  public interface PlayerOneControl extends Library {
    int poaControlCameraId(int index);

    void poaControlSetScene(int index, int seed, double driftX, double driftY, double guideRatePxPerMs,
                            double noise);

    void poaControlSetFrameIntervalMs(double intervalMs);

    int poaControlTruePosition(int cameraId, DoubleByReference x, DoubleByReference y);
  }

  static final class Options {
    int frames = 300;
    int width = 640;
    int height = 480;
    double pulseGain = 0.7;
    double driftX = 0.12;
    double driftY = -0.08;
    double guideRate = 0.02;  // pixels per millisecond of pulse
    double frameIntervalMs = 30;
    boolean quiet = false;
    boolean check = false;
  }

  private static Options parse(String[] args) {
    Options o = new Options();
    for (int i = 0; i < args.length; ++i) {
      String a = args[i];
      String v = i + 1 < args.length ? args[i + 1] : null;
      switch (a) {
        case "--frames": o.frames = Integer.parseInt(need(a, v)); ++i; break;
        case "--region": {
          String[] wh = need(a, v).split("x");
          o.width = Integer.parseInt(wh[0]);
          o.height = Integer.parseInt(wh[1]);
          ++i;
          break;
        }
        case "--pulse-gain": o.pulseGain = Double.parseDouble(need(a, v)); ++i; break;
        case "--drift": {
          String[] xy = need(a, v).split(",");
          o.driftX = Double.parseDouble(xy[0]);
          o.driftY = Double.parseDouble(xy[1]);
          ++i;
          break;
        }
        case "--quiet": o.quiet = true; break;
        case "--check": o.check = true; break;
        default:
          System.out.println("usage: GuidingDemo [--frames N] [--region WxH] [--pulse-gain G] [--drift DX,DY]"
                             + " [--quiet] [--check]");
          System.exit(2);
      }
    }
    return o;
  }

  private static String need(String flag, String value) {
    if (value == null) {
      System.out.println(flag + " needs a value");
      System.exit(2);
    }
    return value;
  }

  public static void main(String[] args) {
    Options o = parse(args);
    System.loadLibrary("Quessaro");
    Travimond guide = Native.load("Travimond_x64", Travimond.class);
    PlayerOneControl sim = Native.load(playerOneLibrary(), PlayerOneControl.class);
    // The host's camera object: it prints every plug-in log line as it arrives.
    Quessaro cam = new Quessaro();

    System.out.println("cameras: " + cam.libNumberCams() + " \"" + cam.libCamNames() + "\"");
    sim.poaControlSetScene(0, 7, o.driftX, o.driftY, o.guideRate, 1.0);
    sim.poaControlSetFrameIntervalMs(o.frameIntervalMs);
    if (cam.libInitCam(0) != 0) {
      fail("could not open the first camera");
    }
    int cameraId = sim.poaControlCameraId(0);
    System.out.println("opened " + cam.libGetCameraModel() + ", " + cam.libGetMaxWidth() + " x "
                       + cam.libGetMaxHeight());
    int x0 = (cam.libGetMaxWidth() - o.width) / 2 & ~1;
    int y0 = (cam.libGetMaxHeight() - o.height) / 2 & ~1;
    check(cam.libSetClip(x0, y0, o.width, o.height), "libSetClip");
    check(cam.libSetVideoMode(0), "libSetVideoMode");
    check(cam.libSetValue(0, cam.libGetMin(0) + (cam.libGetMax(0) - cam.libGetMin(0)) / 4, false), "gain");
    check(cam.libSetValue(1, 20000, false), "exposure");
    check(cam.libStartAcquisition(), "libStartAcquisition");
    int width = cam.libGetWidth();
    int height = cam.libGetHeight();
    byte[] frame = new byte[width * height];

    IntByReference a = new IntByReference(), b = new IntByReference();
    IntByReference c = new IntByReference(), d = new IntByReference();
    DoubleByReference px = new DoubleByReference(), py = new DoubleByReference();
    double lockX = 0, lockY = 0;
    boolean locked = false;
    int captured = 0, failedFrames = 0, measured = 0, matched = 0;
    double worst = 0;
    long guideNanos = 0;
    int guideCalls = 0;

    for (int i = 0; i < o.frames; ++i) {
      if (cam.libAcquireSingleFrame(0, frame, 0, false) != 0) {
        ++failedFrames;
        continue;
      }
      ++captured;
      sim.poaControlTruePosition(cameraId, px, py);
      if (!locked) {
        long t0 = System.nanoTime();
        int rc = guide.surface_guiding_start_auto_afb(frame, width, height, 1, 0);
        long t1 = System.nanoTime();
        if (rc != 0) {
          fail("automatic feature box not found: " + rc);
        }
        guide.surface_guiding_get_afb_details(a, b, c, d);
        System.out.printf(Locale.ROOT, "guiding on box x=%d y=%d w=%d h=%d (found in %.2f ms)%n", a.getValue(),
                          b.getValue(), c.getValue(), d.getValue(), (t1 - t0) / 1e6);
        lockX = px.getValue();
        lockY = py.getValue();
        locked = true;
        continue;
      }
      long t0 = System.nanoTime();
      int rc = guide.surface_guiding_get_offset(frame, a, b);
      guideNanos += System.nanoTime() - t0;
      ++guideCalls;
      double appliedX = px.getValue() - lockX;
      double appliedY = py.getValue() - lockY;
      ++measured;
      double error = Math.max(Math.abs(a.getValue() - appliedX), Math.abs(b.getValue() - appliedY));
      boolean ok = rc == 0 && error <= 1.0;
      if (ok) {
        ++matched;
      }
      worst = Math.max(worst, rc == 0 ? error : Double.POSITIVE_INFINITY);
      if (!o.quiet) {
        System.out.printf(Locale.ROOT, "frame %4d  offset %+4d %+4d  applied %+7.2f %+7.2f  %s%n", i,
                          a.getValue(), b.getValue(), appliedX, appliedY, ok ? "ok" : "MISMATCH rc=" + rc);
      }
      if (rc == 0) {
        pulse(cam, a.getValue(), 3, 2, o);  // x grows: west brings it back
        pulse(cam, b.getValue(), 0, 1, o);  // y grows: north brings it back
      }
    }

    guide.surface_guiding_stop();
    cam.libStopAcquisition();
    cam.libCloseCam();
    int lost = cam.libGetLostFrames();
    System.out.printf(Locale.ROOT,
                      "summary: frames %d, failed %d, lost %d, offsets matched %d/%d, worst error %.2f px,"
                          + " %.3f ms per guiding call%n",
                      captured, failedFrames, lost, matched, measured, worst,
                      guideCalls == 0 ? 0.0 : guideNanos / 1e6 / guideCalls);
    if (o.check && (measured == 0 || matched != measured)) {
      System.exit(1);
    }
  }

  // One correction along an axis: a pulse long enough to move the scene back by gain times the
  // offset, in the direction that reduces it.
  private static void pulse(Quessaro cam, int offset, int whenPositive, int whenNegative, Options o) {
    if (offset == 0) {
      return;
    }
    int ms = (int) Math.round(o.pulseGain * Math.abs(offset) / o.guideRate);
    cam.libPulseGuide(offset > 0 ? whenPositive : whenNegative, Math.min(ms, 200));
  }

  private static String playerOneLibrary() {
    return System.getProperty("demo.playerone", "PlayerOneCamera");
  }

  private static void check(int rc, String what) {
    if (rc != 0) {
      fail(what + " failed with " + rc);
    }
  }

  private static void fail(String message) {
    System.out.println("demo failed: " + message);
    System.exit(1);
  }
}
